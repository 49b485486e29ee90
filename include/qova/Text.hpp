#pragma once

/// @file
/// Every public header of the text library, with the graphics, window and system libraries'.

/// @defgroup text Text
/// The text library (QOVA::text, qova-text), built when QOVA_TEXT is on: fonts with fallbacks,
/// and texts shaped, laid out and drawn from a glyph atlas. Include <qova/Text.hpp> for it and
/// all of QOVA's other libraries.

#include <qova/Config.hpp>
#include <qova/Graphics.hpp>
#include <qova/graphics/Font.hpp>
#include <qova/graphics/Text.hpp>
#include <qova/graphics/TextAlignment.hpp>
#include <qova/graphics/TextDirection.hpp>
