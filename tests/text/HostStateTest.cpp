// OpenGL states that a program drawing with OpenGL of its own (fixed
// function) may leave changed in a render window's context: after
// resetGLStates(), sprites, a sprite batch, shapes and text (their textures
// made after the change) draw the picture they draw undisturbed.
#include "RenderTestSupport.hpp"
#include "TextTestSupport.hpp"

#include "graphics/GlHeaders.hpp"
#include "support/CaseName.hpp"

#include <qova/graphics/Font.hpp>
#include <qova/graphics/ShapeBatch.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/SpriteBatch.hpp>
#include <qova/graphics/Text.hpp>

#include <functional>

namespace
{
using namespace qv;
using namespace qv::test;

// Names of OpenGL 1.3 to 2.1 that gl.h lacks.
constexpr GLenum texture1 = 0x84C1;
constexpr GLenum secondaryColorArray = 0x845E;
constexpr GLenum fogCoordinateArray = 0x8457;
constexpr GLenum arrayBuffer = 0x8892;
constexpr GLenum pixelUnpackBuffer = 0x88EC;
constexpr GLenum staticDraw = 0x88E4;

template <typename Function>
Function entry(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(wglGetProcAddress(name)));
}

void activeUnit(GLenum unit)
{
    entry<void(APIENTRY*)(GLenum)>("glActiveTextureARB")(unit);
}

void clientActiveUnit(GLenum unit)
{
    entry<void(APIENTRY*)(GLenum)>("glClientActiveTextureARB")(unit);
}

// A buffer object with some bytes in it, bound to target.
void bindBuffer(GLenum target)
{
    GLuint buffer = 0;
    entry<void(APIENTRY*)(GLsizei, GLuint*)>("glGenBuffersARB")(1, &buffer);
    entry<void(APIENTRY*)(GLenum, GLuint)>("glBindBufferARB")(target, buffer);
    static const std::uint8_t bytes[4096] = {};
    entry<void(APIENTRY*)(GLenum, std::ptrdiff_t, const void*, GLenum)>("glBufferDataARB")(target, sizeof(bytes), bytes,
                                                                                           staticDraw);
}

// Zeros for the arrays a program leaves on, longer than any draw below reads.
const float arrayData[4 * 4096] = {};

struct Disturbance
{
    const char* name;
    std::function<void()> apply;
};

void PrintTo(const Disturbance& row, std::ostream* os)
{
    *os << row.name;
}

const Disturbance disturbances[] = {
    {"StencilTest",
     [] {
         glEnable(GL_STENCIL_TEST);
         glStencilFunc(GL_NEVER, 0, 0xFF);
     }},
    {"ScissorTest",
     [] {
         glEnable(GL_SCISSOR_TEST);
         glScissor(0, 0, 2, 2);
     }},
    {"AlphaTest",
     [] {
         glEnable(GL_ALPHA_TEST);
         glAlphaFunc(GL_NEVER, 0.f);
     }},
    {"DepthTest",
     [] {
         glEnable(GL_DEPTH_TEST);
         glDepthFunc(GL_NEVER);
     }},
    {"Culling",
     [] {
         glEnable(GL_CULL_FACE);
         glCullFace(GL_FRONT_AND_BACK);
     }},
    {"PolygonModeLine", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }},
    {"LogicOpXor",
     [] {
         glEnable(GL_COLOR_LOGIC_OP);
         glLogicOp(GL_XOR);
     }},
    {"NormalAndEdgeFlagArrays",
     [] {
         glNormalPointer(GL_FLOAT, 0, arrayData);
         glEnableClientState(GL_NORMAL_ARRAY);
         glEdgeFlagPointer(0, arrayData);
         glEnableClientState(GL_EDGE_FLAG_ARRAY);
         glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
     }},
    {"SecondaryColourAndFogArrays",
     [] {
         entry<void(APIENTRY*)(GLint, GLenum, GLsizei, const void*)>("glSecondaryColorPointerEXT")(3, GL_FLOAT, 0,
                                                                                                   arrayData);
         glEnableClientState(secondaryColorArray);
         entry<void(APIENTRY*)(GLenum, GLsizei, const void*)>("glFogCoordPointerEXT")(GL_FLOAT, 0, arrayData);
         glEnableClientState(fogCoordinateArray);
     }},
    {"ArrayBufferBound", [] { bindBuffer(arrayBuffer); }},
    {"PixelUnpackBufferBound", [] { bindBuffer(pixelUnpackBuffer); }},
    {"TextureEnvAdd", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); }},
    {"UnpackAlignmentAndRowLength",
     [] {
         glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
         glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
     }},
    {"UnpackSkips",
     [] {
         glPixelStorei(GL_UNPACK_SKIP_ROWS, 2);
         glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1);
     }},
    {"SecondUnitTexturedAndActive",
     [] {
         activeUnit(texture1);
         GLuint black = 0;
         glGenTextures(1, &black);
         glBindTexture(GL_TEXTURE_2D, black);
         const std::uint8_t texel[4] = {0, 0, 0, 255};
         glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
         glEnable(GL_TEXTURE_2D);
         clientActiveUnit(texture1);
         glTexCoordPointer(2, GL_FLOAT, 0, arrayData);
         glEnableClientState(GL_TEXTURE_COORD_ARRAY);
     }},
};

class HostState : public ::testing::TestWithParam<Disturbance>
{
protected:
    static constexpr int Width = 160;
    static constexpr int Height = 64;

    void SetUp() override
    {
        // Depth and stencil buffers, so that their tests can reject pixels.
        ContextSettings settings;
        settings.depthBits = 24;
        settings.stencilBits = 8;
        m_window = std::make_unique<RenderWindow>(m_host.addPane(0, 0, Width, Height), settings);
        for (Font& font : m_fonts)
            ASSERT_TRUE(font.loadFromFile(fontPath("DejaVuSans.ttf")));
    }

    // Every kind of draw, with a texture and glyphs made for this frame, so
    // that their uploads see the pixel storage as it is now (a font whose
    // glyphs were never drawn uploads them).
    Image drawScene(const Font& font)
    {
        Texture texture;
        fillTexture(texture, 5, 3); // rows of 20 bytes: not a multiple of 8
        m_window->clear(Color(40, 40, 40, 255));

        Sprite sprite(texture);
        sprite.setPosition(2.f, 2.f);
        sprite.setScale(4.f, 4.f);
        m_window->draw(sprite);

        SpriteBatch batch;
        sprite.setPosition(26.f, 2.f);
        batch.add(sprite);
        sprite.setPosition(26.f, 16.f);
        batch.add(sprite);
        m_window->draw(batch);

        ShapeBatch shapes;
        shapes.addRectangle(FloatRect(52.f, 2.f, 20.f, 12.f), ShapeBatch::Style::filledWith(Color(0, 200, 0, 255)));
        shapes.addCircle(Vector2f(62.f, 40.f), 9.f, ShapeBatch::Style::filledWith(Color(200, 0, 200, 160)));
        m_window->draw(shapes);

        Text text("Hq", font, 28);
        text.setPosition(80.f, 10.f);
        text.setColor(Color(250, 220, 40, 255));
        m_window->draw(text);
        return m_window->capture();
    }

    HostWindow m_host;
    std::unique_ptr<RenderWindow> m_window;
    Font m_fonts[2];
};

TEST_P(HostState, ResetGLStatesUndoesIt)
{
    const Image undisturbed = drawScene(m_fonts[0]);

    // Something else where the scene goes, so that a draw or clear that
    // leaves pixels out shows.
    m_window->clear(Color(255, 0, 0, 255));
    ASSERT_TRUE(m_window->setActive(true));
    GetParam().apply();
    m_window->resetGLStates();
    const Image drawn = drawScene(m_fonts[1]);

    EXPECT_TRUE(pictureMatches(drawn, [&](unsigned int x, unsigned int y) { return pixelAt(undisturbed, x, y); }));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostState, ::testing::ValuesIn(disturbances), CaseName());
} // namespace
