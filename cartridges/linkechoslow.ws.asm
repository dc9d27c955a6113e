; The echo side of the link test at 9600 baud (include/linkecho.inc).
%define LINK_SPEED 0x80
%include "linkecho.inc"
