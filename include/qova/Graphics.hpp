#pragma once

/// @file
/// Every public header of the graphics library, with the window and system libraries'.

/// @defgroup graphics Graphics
/// The graphics library (QOVA::graphics, qova-graphics): transforms and views, render
/// windows and render textures, textures and images, sprites, sprite batches, shape batches,
/// vertex arrays, clip rectangles, blend modes and shader binding. Include <qova/Graphics.hpp> for all of it (with the window
/// and system libraries).

#include <qova/Config.hpp>
#include <qova/Window.hpp>
#include <qova/graphics/AnimatedImage.hpp>
#include <qova/graphics/BlendMode.hpp>
#include <qova/graphics/Color.hpp>
#include <qova/graphics/Drawable.hpp>
#include <qova/graphics/Image.hpp>
#include <qova/graphics/PrimitiveType.hpp>
#include <qova/graphics/Rect.hpp>
#include <qova/graphics/RenderStates.hpp>
#include <qova/graphics/RenderTarget.hpp>
#include <qova/graphics/RenderTexture.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Shader.hpp>
#include <qova/graphics/ShapeBatch.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/SpriteBatch.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/graphics/TiledTexture.hpp>
#include <qova/graphics/Transform.hpp>
#include <qova/graphics/Transformable.hpp>
#include <qova/graphics/Vertex.hpp>
#include <qova/graphics/VertexArray.hpp>
#include <qova/graphics/View.hpp>
