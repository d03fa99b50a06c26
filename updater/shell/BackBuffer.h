#pragma once
#include <QImage>

// The host's drawing surface, with its memory mapped in when it is made: page
// by page on first touch, the first page drawn waited for hundreds of faults.
QImage MakeBackBuffer(int width, int height);
