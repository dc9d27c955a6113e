; The ping side of the link test at 9600 baud (include/linkping.inc).
%define LINK_SPEED 0x80
%include "linkping.inc"
