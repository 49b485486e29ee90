#pragma once

// The graphics sources reach OpenGL through the window module's header.
#include "window/GlHeaders.hpp"
