/*
 * Tests Shader::isAvailable and Shader::bind against the driver. The ShaderBinding fixture swaps
 * the table's glUseProgramObjectARB for a spy, so cases can see which programs were made current
 * even when no real program exists. Where real state matters, PaneWindow supplies a current
 * context and SamplerProgram links a small program in it, whose sampler values and texture
 * bindings are then read back. shadersExpected decides from the environment whether binding should
 * work or write unsupportedLine.
 */
#include "GlTestSupport.hpp"

#include "graphics/GlExtensionLoader.hpp"
#include "graphics/GlHeaders.hpp"
#include "window/GlContext.hpp"

#include <qova/graphics/Shader.hpp>
#include <qova/graphics/Texture.hpp>

#include "support/ErrCapture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Registered with the real driver and with one shader extension hidden (see
// CMakeLists.txt); each case reads the environment to know what to expect.

namespace
{
namespace ext = qv::priv::GlExtensions;
using qv::Shader;
using qv::Texture;
using qv::test::ErrCapture;
using qv::test::extensionHidden;

const GLenum glCurrentProgram = 0x8B8D;
const GLenum glActiveTexture = 0x84E0;
const GLenum glObjectLinkStatus = 0x8B82;
const GLenum glFragmentShader = 0x8B30;

// Hiding a single one of the five extensions is enough to make shaders unavailable.
bool shadersExpected()
{
    for (const char* name : {"GL_ARB_multitexture", "GL_ARB_shading_language_100", "GL_ARB_shader_objects",
                             "GL_ARB_vertex_shader", "GL_ARB_fragment_shader"})
        if (extensionHidden(name))
            return false;
    return true;
}

// The whole line written by a bind call without shader support; unbinding with null writes it as
// well.
const std::string unsupportedLine = "Failed to bind or unbind shader: your system doesn't support shaders "
                                    "(you should test Shader::isAvailable() before trying to use the Shader class)";

// The programs made current, recorded by a wrapper put in the loader's table
// in place of the driver's entry point.
std::vector<unsigned int> usedPrograms;
// The driver's entry point, saved by SetUp. spyUseProgram calls it without a null check, so the
// spy may only be reached where the driver provides it.
ext::UseProgramObjectFunction realUseProgram = nullptr;

void QOVA_GL_CALL spyUseProgram(unsigned int program)
{
    usedPrograms.push_back(program);
    realUseProgram(program);
}

// Every case starts with the spy in the table and an empty usedPrograms, and ends with the
// driver's pointer back in place.
class ShaderBinding : public testing::Test
{
protected:
    void SetUp() override
    {
        // This must come first: if the table were loaded later, the saved pointer would be null
        // and loading would overwrite the spy.
        Shader::isAvailable(); // loads the table
        realUseProgram = ext::glUseProgramObjectARB;
        ext::glUseProgramObjectARB = spyUseProgram;
        usedPrograms.clear();
    }

    // This also repairs the table after a case that set the pointer to null itself.
    void TearDown() override { ext::glUseProgramObjectARB = realUseProgram; }
};

TEST(ShaderAvailability, NeedsAllFiveShaderExtensionsAndNeverChanges)
{
    EXPECT_EQ(Shader::isAvailable(), shadersExpected());
    // Computed once: later changes to the table are not seen.
    const std::int32_t fragmentShader = ext::ARB_fragment_shader;
    // The table word is turned to the opposite value, so an answer worked out again from the table
    // could differ from the first one.
    ext::ARB_fragment_shader = fragmentShader ? 0 : 1;
    EXPECT_EQ(Shader::isAvailable(), shadersExpected());
    ext::ARB_fragment_shader = fragmentShader;
}

// A null shader and a default-made Shader, whose program is 0, must behave alike. The spy sees a 0
// for each of the three calls, also when no program was current before.
TEST_F(ShaderBinding, NullOrAProgramOfZeroSwitchesShadingOff)
{
    ErrCapture capture;
    Shader noProgram;
    Shader::bind(nullptr);
    Shader::bind(&noProgram);
    Shader::bind(nullptr);

    if (shadersExpected())
    {
        EXPECT_EQ(usedPrograms, (std::vector<unsigned int>{0, 0, 0}));
        EXPECT_EQ(capture.text(), "");
    }
    else
    {
        // Nothing is made current, and every call says so.
        EXPECT_TRUE(usedPrograms.empty());
        EXPECT_EQ(capture.lines(), std::vector<std::string>(3, unsupportedLine));
    }
}

TEST_F(ShaderBinding, NeverCallsThroughAMissingEntryPoint)
{
    // An extension counted as available with some entry points unresolved.
    const auto activeTexture = ext::glActiveTextureARB;
    const auto uniform = ext::glUniform1iARB;
    // This replaces the spy, and TearDown restores the driver's pointer; the other two pointers
    // are put back at the end of the case.
    ext::glUseProgramObjectARB = nullptr;
    ext::glActiveTextureARB = nullptr;
    ext::glUniform1iARB = nullptr;

    qv::test::PaneWindow pane;
    Texture texture;
    ASSERT_TRUE(texture.create(2, 2));
    // The number 7 names no program made here. It never reaches the driver, because the entry
    // point that would use it is null.
    Shader shader(7);
    // A texture in the table and a current-texture location give bind a reason to use the
    // active-texture and uniform pointers, both null here.
    shader.setTexture(3, texture);
    shader.setCurrentTextureLocation(1);

    ErrCapture capture;
    Shader::bind(&shader);
    Shader::bind(nullptr);
    // With the extensions present, bind quietly does nothing. Otherwise each of the two calls
    // writes its line.
    EXPECT_EQ(capture.lines(),
              shadersExpected() ? std::vector<std::string>() : std::vector<std::string>(2, unsupportedLine));

    ext::glActiveTextureARB = activeTexture;
    ext::glUniform1iARB = uniform;
}

// A real program with three samplers, made with the driver's own entry points.
class SamplerProgram
{
public:
    // Needs a current context, for the entry point lookups as well as for the objects, so a
    // PaneWindow must be made first. The program belongs to that context.
    SamplerProgram()
    {
        using namespace qv::priv;
        m_createShader = function<unsigned int(APIENTRY*)(GLenum)>("glCreateShaderObjectARB");
        const auto source =
            function<void(APIENTRY*)(unsigned int, GLsizei, const char**, const GLint*)>("glShaderSourceARB");
        const auto compile = function<void(APIENTRY*)(unsigned int)>("glCompileShaderARB");
        const auto createProgram = function<unsigned int(APIENTRY*)()>("glCreateProgramObjectARB");
        const auto attach = function<void(APIENTRY*)(unsigned int, unsigned int)>("glAttachObjectARB");
        const auto link = function<void(APIENTRY*)(unsigned int)>("glLinkProgramARB");
        const auto parameter = function<void(APIENTRY*)(unsigned int, GLenum, GLint*)>("glGetObjectParameterivARB");
        m_location = function<GLint(APIENTRY*)(unsigned int, const char*)>("glGetUniformLocationARB");
        m_uniformValue = function<void(APIENTRY*)(unsigned int, GLint, GLint*)>("glGetUniformivARB");

        // All three samplers feed the output colour. A linker may drop a uniform that has no
        // effect, and its location would then be -1.
        const char* text = "uniform sampler2D first;\n"
                           "uniform sampler2D second;\n"
                           "uniform sampler2D current;\n"
                           "void main()\n"
                           "{\n"
                           "    gl_FragColor = texture2D(first, vec2(0.5)) + texture2D(second, vec2(0.5))\n"
                           "                 + texture2D(current, vec2(0.5));\n"
                           "}\n";
        const unsigned int fragment = m_createShader(glFragmentShader);
        // Null lengths mean that the source string ends at its terminating zero.
        source(fragment, 1, &text, nullptr);
        compile(fragment);
        m_program = createProgram();
        attach(m_program, fragment);
        link(m_program);
        // m_linked starts at 0, so a link that fails leaves linked() false.
        parameter(m_program, glObjectLinkStatus, &m_linked);
    }

    bool linked() const { return m_linked != 0; }
    unsigned int handle() const { return m_program; }
    GLint location(const char* name) const { return m_location(m_program, name); }

    GLint samplerUnit(GLint location) const
    {
        // No texture unit is negative, so -1 shows that the query gave no answer.
        GLint unit = -1;
        m_uniformValue(m_program, location, &unit);
        return unit;
    }

private:
    template <typename Function>
    static Function function(const char* name)
    {
        // The looked-up address has no type of its own, so the caller's template argument must
        // match the signature of the entry point exactly.
        return reinterpret_cast<Function>(qv::priv::GlContext::getFunction(name));
    }

    unsigned int(APIENTRY* m_createShader)(GLenum) = nullptr;
    GLint(APIENTRY* m_location)(unsigned int, const char*) = nullptr;
    void(APIENTRY* m_uniformValue)(unsigned int, GLint, GLint*) = nullptr;
    unsigned int m_program = 0;
    GLint m_linked = 0;
};

GLint integer(GLenum name)
{
    // A name the context rejects leaves the value at -1, which then fails the comparison in the
    // test.
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// The 2D binding is kept for each unit, so the unit has to be made active to read it. Unit 0 is
// active afterwards, whatever was active before.
GLint bindingOfUnit(GLint unit)
{
    ext::glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    const GLint binding = integer(GL_TEXTURE_BINDING_2D);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    return binding;
}

// Unit 0 is kept for the current texture, so table textures start at unit 1. The case reads the
// sampler values from the program and the bindings from the context.
TEST_F(ShaderBinding, TextureTableTakesUnitsOneTwoInAscendingOrderOfLocation)
{
    if (!shadersExpected())
        GTEST_SKIP() << "no shaders in this environment";

    // The render target binds shaders with its window's context current.
    qv::test::PaneWindow pane;
    SamplerProgram program;
    ASSERT_TRUE(program.linked());
    const GLint first = program.location("first");
    const GLint second = program.location("second");
    const GLint current = program.location("current");
    ASSERT_GE(std::min({first, second, current}), 0);

    Texture firstTexture;
    Texture secondTexture;
    ASSERT_TRUE(firstTexture.create(2, 2));
    ASSERT_TRUE(secondTexture.create(2, 2));

    Shader shader(program.handle());
    // Entered in descending order of location, bound in ascending order.
    const bool firstIsLower = first < second;
    // With first at 0 and second at 1, location 1 is entered with secondTexture and then location
    // 0 with firstTexture, the reverse of the order in which units are given out.
    shader.setTexture(std::max(first, second), firstIsLower ? secondTexture : firstTexture);
    shader.setTexture(std::min(first, second), firstIsLower ? firstTexture : secondTexture);
    shader.setCurrentTextureLocation(current);

    ErrCapture capture;
    Shader::bind(&shader);
    EXPECT_EQ(usedPrograms, std::vector<unsigned int>{program.handle()});
    EXPECT_EQ(integer(glCurrentProgram), static_cast<GLint>(program.handle()));
    EXPECT_EQ(integer(glActiveTexture), static_cast<GLint>(GL_TEXTURE0_ARB)) << "unit 0 is left active";
    EXPECT_EQ(program.samplerUnit(std::min(first, second)), 1);
    EXPECT_EQ(program.samplerUnit(std::max(first, second)), 2);
    EXPECT_EQ(program.samplerUnit(current), 0);
    EXPECT_EQ(bindingOfUnit(1), static_cast<GLint>(firstTexture.getNativeHandle()));
    EXPECT_EQ(bindingOfUnit(2), static_cast<GLint>(secondTexture.getNativeHandle()));

    // Unbinding must make program 0 current in the driver and write nothing.
    Shader::bind(nullptr);
    EXPECT_EQ(integer(glCurrentProgram), 0);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(ShaderBinding, EmptyTableMakesTheProgramCurrentAndLeavesUnitZeroActive)
{
    if (!shadersExpected())
        GTEST_SKIP() << "no shaders in this environment";

    qv::test::PaneWindow pane;
    SamplerProgram program;
    ASSERT_TRUE(program.linked());
    // Another unit is made active first, so that finding unit 0 active afterwards proves that bind
    // selected it.
    ext::glActiveTextureARB(GL_TEXTURE0_ARB + 3);

    Shader shader(program.handle());
    Shader::bind(&shader);
    EXPECT_EQ(integer(glCurrentProgram), static_cast<GLint>(program.handle()));
    EXPECT_EQ(integer(glActiveTexture), static_cast<GLint>(GL_TEXTURE0_ARB));
    // Samplers hold 0 after linking, so this shows that bind left the value alone.
    EXPECT_EQ(program.samplerUnit(program.location("current")), 0) << "no current-texture location was given";
    Shader::bind(nullptr);
}
} // namespace
