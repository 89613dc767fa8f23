#pragma once

#include <QIcon>

// The tool's icon, drawn in 48, 32 and 16 pixels: a face half in its own
// tone and half whitened.
QIcon AppIcon();
