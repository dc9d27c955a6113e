; The echo side of the link test at 38400 baud (include/linkecho.inc).
%define LINK_SPEED 0xC0
%include "linkecho.inc"
