; The ping side of the link test at 38400 baud (include/linkping.inc).
%define LINK_SPEED 0xC0
%include "linkping.inc"
