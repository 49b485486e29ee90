// Texts: 10,000 glyphs a frame (100 labels of 100 characters), static and
// changing every frame, against the same number of sprites in one sprite
// batch; OpenGL calls per frame; the first use of a font at a size; 1 MB of
// text in one paragraph, wrapped and not (time and memory per character);
// and the atlas memory of a zoom through sizes.
// Prints result lines for bench/table.awk; nothing here passes or fails.
#include "../common/bench.hpp"
#include "../common/picture.hpp"
#include "gl_spy.hpp"
#include "heap_counter.hpp"
#include "raw_wgl.hpp"

#include <qova/graphics/Font.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/SpriteBatch.hpp>
#include <qova/graphics/Text.hpp>
#include <qova/graphics/Texture.hpp>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
constexpr int Width = 800;
constexpr int Height = 600;
constexpr std::size_t Labels = 100;
constexpr std::size_t Characters = 100;
constexpr std::size_t Glyphs = Labels * Characters;
const char* const Section = "11 text";

// A hundred printable ASCII characters, different for each label and frame.
std::string labelText(std::size_t label, std::size_t frame)
{
    std::string text;
    // Steps through the 94 characters from '!' to '~', without the space. Label 0 in frame 0
    // starts "!,7". As 11 and 94 share no factor, the first 94 characters are all different, so
    // every label holds the whole set and a new frame only changes their order.
    for (std::size_t i = 0; i < Characters; ++i)
        text += static_cast<char>('!' + (label * 7 + frame * 13 + i * 11) % 94);
    return text;
}

struct Scene
{
    std::unique_ptr<qv::RenderWindow> window;
    qv::Font font;
    std::vector<qv::Text> labels;
    qv::Texture texture;
    qv::Texture sheet; // sampled linearly, as large as an atlas page
    std::vector<qv::Sprite> sprites;
    std::vector<qv::Sprite> sheetSprites;
    qv::SpriteBatch batch;

    bool init(const std::string& fontPath)
    {
        window =
            std::make_unique<qv::RenderWindow>(qvb::createTopLevel("text", 0, 0, Width, Height), qv::ContextSettings());
        // The context is made current before the renderer check and the font load. The first
        // failure ends the chain, and the caller gets one false for all three.
        if (!window->setActive(true) || !qvb::checkRenderer("text") || !font.loadFromFile(fontPath))
            return false;
        for (std::size_t i = 0; i < Labels; ++i)
        {
            qv::Text label(labelText(i, 0), font, 8);
            // Sixty rows of 10 pixels fill the window's height, so labels 60 to 99 start again at
            // the top and overlap the first forty.
            label.setPosition(0.f, static_cast<float>(i % 60) * 10.f);
            labels.push_back(label);
        }
        // Sprites of about a glyph's size, one texture, laid out like the glyphs.
        std::vector<std::uint8_t> pixels(16 * 16 * 4, 200);
        texture.create(16, 16);
        texture.update(pixels.data(), 16, 16, 0, 0);
        for (std::size_t i = 0; i < Glyphs; ++i)
        {
            qv::Sprite sprite(texture);
            sprite.setTextureRect(qv::IntRect(0, 0, 5, 8));
            // Sprite 6123 is character 23 of label 61, so it lands at x = 115, y = 10, in the same
            // row as that label.
            sprite.setPosition(static_cast<float>(i % Characters) * 5.f,
                               static_cast<float>((i / Characters) % 60) * 10.f);
            sprite.getTransform();
            sprites.push_back(sprite);
        }
        std::vector<std::uint8_t> sheetPixels(1024 * 1024 * 4, 200);
        sheet.create(1024, 1024);
        sheet.update(sheetPixels.data(), 1024, 1024, 0, 0);
        sheet.setSmooth(true);
        for (std::size_t i = 0; i < Glyphs; ++i)
        {
            qv::Sprite sprite(sheet);
            // Spreads the sprites over 94 cells, as many as there are different characters in the
            // labels. Cell 40 is column 8 of row 1, so its rectangle starts at (56, 10).
            const int cell = static_cast<int>(i % 94);
            sprite.setTextureRect(qv::IntRect((cell % 32) * 7, (cell / 32) * 10, 5, 8));
            // Reuses the position of the sprite with the same index, so the two sprite arms differ
            // in texture and texture rectangle but not in placement. The loop above must have run
            // first.
            sprite.setPosition(sprites[i].getPosition());
            sprite.getTransform();
            sheetSprites.push_back(sprite);
        }
        return true;
    }

    // A changeFrame of 0 means static: the strings stay as they are, which after a changing frame
    // are that frame's strings and not the ones from init. Any other value is also the frame
    // number given to labelText.
    void textFrame(std::size_t changeFrame)
    {
        batch.clear();
        for (std::size_t i = 0; i < Labels; ++i)
        {
            if (changeFrame)
                labels[i].setString(labelText(i, changeFrame));
            batch.add(labels[i]);
        }
        window->draw(batch);
    }

    void spriteFrame(const std::vector<qv::Sprite>& which)
    {
        batch.clear();
        for (const qv::Sprite& sprite : which)
            batch.add(sprite);
        window->draw(batch);
    }

    // One draw call on the window for each label, as the unbatched counterpart of textFrame.
    void directFrame()
    {
        for (const qv::Text& label : labels)
            window->draw(label);
    }

    // What a frame drew, read back from the window's back buffer.
    qvb::Picture picture(const std::function<void()>& frame)
    {
        window->clear(qv::Color(0, 0, 0, 255));
        frame();
        glFinish();
        return qvb::readBackPicture(Width, Height);
    }
};

// The pictures of the frames drawn with the real driver before any timing:
// static text, the small-texture sprites and the sheet's.
struct References
{
    qvb::Picture text, sprites, sheet;
};

// NOTE: the start is kept in memory: a register the calling convention
// preserves came back changed from glFinish under Wine.
double timeFrame(const std::function<void()>& frame, bool finish)
{
    // The result is in seconds. Without finish, the sample ends when the calls have returned; with
    // it, the sample also includes waiting for the drawing to complete.
    volatile double start = qvb::now();
    frame();
    if (finish)
        glFinish();
    return qvb::now() - start;
}

void reportCalls(Scene& scene)
{
    // An uncounted frame first, so that work done only when the glyphs are first used does not
    // show up in the count of a static frame.
    scene.textFrame(0);
    const qvb::spy::Counted batched = qvb::spy::count([&] { scene.textFrame(0); });
    qvb::value(Section, "OpenGL calls per frame, 100 static labels in one batch (goal: atlas pages + 1)",
               static_cast<double>(batched.gl), "calls");
    qvb::note(Section, "batched frame: " + batched.calls);
    const qvb::spy::Counted direct = qvb::spy::count([&] { scene.directFrame(); });
    qvb::value(Section, "OpenGL calls per frame, the 100 labels drawn one by one", static_cast<double>(direct.gl),
               "calls");
}

// Processor cost: every gl* call does nothing, so only the library's work is timed.
void reportProcessorCost(Scene& scene, int rounds)
{
    std::size_t frame = 1;
    qvb::spy::setMode(qvb::spy::Mode::Noop);
    const auto samples = qvb::interleave({[&] { return timeFrame([&] { scene.textFrame(0); }, false); },
                                          [&] { return timeFrame([&] { scene.spriteFrame(scene.sprites); }, false); },
                                          [&] { return timeFrame([&] { scene.textFrame(frame++); }, false); }},
                                         rounds);
    qvb::spy::setMode(qvb::spy::Mode::Real);
    // NOTE: the library sent its states while no call reached the driver,
    // so what it remembers having sent (the vertex pointers of a batch whose
    // storage moved, the texture bound) is not what the driver holds: as for
    // a program that made OpenGL calls of its own, resetGLStates() says so.
    scene.window->resetGLStates();
    // The labels as they were, so that the frames timed next draw the picture
    // taken before.
    for (std::size_t i = 0; i < Labels; ++i)
        scene.labels[i].setString(labelText(i, 0));
    const auto perGlyph = [](std::vector<double> frames) {
        for (double& f : frames)
            f = f * 1e6 / static_cast<double>(Glyphs);
        return frames;
    };
    qvb::row(Section, "processor: static text in a batch, per glyph", perGlyph(samples[0]), "us");
    qvb::row(Section, "processor: sprite in a batch, per sprite", perGlyph(samples[1]), "us");
    qvb::row(Section, "processor: text changing every frame (layout, shaping, batch), per glyph", perGlyph(samples[2]),
             "us");
    qvb::ratio(Section, "static text per glyph / batch sprite", qvb::ratios(samples[0], samples[1]), qvb::Goal::AtMost,
               1.2);
    std::vector<double> changing = perGlyph(samples[2]);
    const std::vector<double> statics = perGlyph(samples[0]);
    for (std::size_t i = 0; i < changing.size() && i < statics.size(); ++i)
        changing[i] -= statics[i];
    qvb::ratio(Section, "layout of changing Latin text, us per glyph", changing, qvb::Goal::AtMost, 1.0);
}

// Whether a frame draws what it drew before; a note says what it drew.
bool samePicture(Scene& scene, const std::string& name, const std::function<void()>& frame,
                 const qvb::Picture& before)
{
    const qvb::Picture now = scene.picture(frame);
    const bool same = before.lit > 0 && now.hash == before.hash;
    qvb::note(Section, "picture of the " + name + " frame after the timing: " + std::to_string(now.lit) + " lit, " +
                           std::to_string(before.lit) + " before the timing" + (same ? ", identical" : ": INVALID"));
    return same;
}

References takeReferences(Scene& scene)
{
    References r;
    r.text = scene.picture([&] { scene.textFrame(0); });
    r.sprites = scene.picture([&] { scene.spriteFrame(scene.sprites); });
    r.sheet = scene.picture([&] { scene.spriteFrame(scene.sheetSprites); });
    return r;
}

void reportDrawTime(Scene& scene, const References& references, int rounds)
{
    const auto samples =
        qvb::interleave({[&] { return timeFrame([&] { scene.textFrame(0); }, true); },
                         [&] { return timeFrame([&] { scene.spriteFrame(scene.sprites); }, true); },
                         [&] { return timeFrame([&] { scene.spriteFrame(scene.sheetSprites); }, true); }},
                        rounds);
    // Each arm draws one more frame, to be the same as before the timing.
    const bool text = samePicture(scene, "text", [&] { scene.textFrame(0); }, references.text);
    const bool sprites = samePicture(scene, "sprites", [&] { scene.spriteFrame(scene.sprites); }, references.sprites);
    const bool sheet =
        samePicture(scene, "sheet", [&] { scene.spriteFrame(scene.sheetSprites); }, references.sheet);
    qvb::checkedRow(text, Section, "frame with 10,000 static glyphs (llvmpipe, finished)", samples[0], "s");
    qvb::checkedRow(sprites, Section, "frame with 10,000 batch sprites, 16 x 16 texture, nearest", samples[1], "s");
    qvb::checkedRow(sheet, Section, "frame with 10,000 batch sprites, 1024 x 1024 sheet, linear", samples[2], "s");
    qvb::checkedRatio(text && sheet, Section, "10,000 glyphs / sprites of a linear 1024 sheet, time",
                      qvb::ratios(samples[0], samples[2]), qvb::Goal::AtMost, 1.2);
    qvb::checkedRatio(text && sprites, Section, "10,000 glyphs / sprites of a small nearest texture, time",
                      qvb::ratios(samples[0], samples[1]));
    qvb::note(Section, "glyphs sample their atlas page linearly (smooth when turned or scaled); the sprites of the "
                       "goal sample a sheet of the page's size the same way");
}

// A fresh font each round: loading it, then the 95 printable ASCII glyphs at
// 16 pixels laid out, rasterised into the atlas and drawn once.
void reportFirstUse(Scene& scene, const std::string& fontPath, int rounds)
{
    std::string ascii;
    for (char c = ' '; c <= '~'; ++c)
        ascii += c;
    std::vector<double> loads, firstUses;
    for (int r = 0; r < rounds; ++r)
    {
        double start = qvb::now();
        qv::Font font;
        font.loadFromFile(fontPath);
        loads.push_back((qvb::now() - start) * 1e3);
        qv::Text text(ascii, font, 16);
        start = qvb::now();
        scene.window->draw(text);
        glFinish();
        firstUses.push_back((qvb::now() - start) * 1e3);
    }
    qvb::row(Section, "first use: loading the font file (DejaVu Sans, 740 KB)", loads, "ms");
    qvb::row(Section, "first use: 95 ASCII glyphs at 16 px rasterised and drawn", firstUses, "ms");
}
// 1 MB of words (Latin, with some Hebrew and digits) and no line ending.
std::string longParagraph()
{
    const char* const words[] = {"lorem", "ipsum",       "dolor",
                                 "sit",   "amet,",       "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
                                 "1,000", "consectetur", "adipiscing",
                                 "elit."};
    std::string text;
    for (std::size_t i = 0; text.size() < 1000000; ++i)
        text += std::string(words[(i * 7) % 10]) + ' ';
    return text;
}

// Lays out and builds the text once (its glyphs already in the atlas).
double layOut(qv::Text& text)
{
    const double start = qvb::now();
    text.getLocalBounds();
    return qvb::now() - start;
}

void reportLongParagraph(Scene& scene, int rounds)
{
    const std::string utf8 = longParagraph();
    qv::Text warm(utf8.substr(0, 20000), scene.font, 16);
    layOut(warm); // every glyph rasterised once
    std::vector<double> unwrapped, wrapped, ratios;
    for (int r = 0; r < rounds; ++r)
    {
        qv::Text text(utf8, scene.font, 16);
        unwrapped.push_back(layOut(text));
        text.setWrapWidth(780.f);
        wrapped.push_back(layOut(text));
        ratios.push_back(wrapped.back() / unwrapped.back());
    }
    qvb::row(Section, "1 MB in one paragraph, laid out unwrapped", unwrapped, "s");
    qvb::row(Section, "1 MB in one paragraph, laid out wrapped at 780 px", wrapped, "s");
    qvb::ratio(Section, "1 MB in one paragraph, wrapped / unwrapped", ratios, qvb::Goal::AtMost, 2.0);

    const double before = static_cast<double>(heap::liveBytes());
    qv::Text text(utf8, scene.font, 16);
    text.setWrapWidth(780.f);
    layOut(text);
    const double perCharacter =
        (static_cast<double>(heap::liveBytes()) - before) / static_cast<double>(text.getString().getSize());
    qvb::ratio(Section, "1 MB wrapped: heap bytes per character held (string, layout and vertices)", {perCharacter},
               qvb::Goal::AtMost, 64.0);
}

// A zoom slider: one line drawn at every size from 8 to 200 pixels in steps
// of one, with the default cache limit and without one.
void reportZoomMemory(Scene& scene, const std::string& fontPath)
{
    const auto zoom = [&](std::size_t limit, std::size_t& largest) {
        qv::Font font;
        font.loadFromFile(fontPath);
        font.setCacheLimit(limit);
        qv::Text text("Sphinx of black quartz, judge my vow.", font, 8);
        largest = 0;
        for (unsigned pixels = 8; pixels <= 200; ++pixels)
        {
            text.setCharacterSize(pixels);
            scene.window->clear();
            scene.window->draw(text);
            largest = std::max(largest, font.getCacheSize());
        }
        glFinish();
        return font.getCacheSize();
    };
    const double MiB = 1024.0 * 1024.0;
    const std::size_t limit = qv::Font().getCacheLimit();
    std::size_t largest = 0;
    const std::size_t bounded = zoom(limit, largest);
    qvb::value(Section, "atlas memory after a zoom from 8 to 200 px in 1 px steps", static_cast<double>(bounded) / MiB,
               "MiB");
    qvb::ratio(Section, "atlas memory during the zoom, largest / cache limit",
               {static_cast<double>(largest) / static_cast<double>(limit)}, qvb::Goal::AtMost, 1.0);
    std::size_t unboundedLargest = 0;
    zoom(static_cast<std::size_t>(-1), unboundedLargest);
    qvb::value(Section, "atlas memory after the same zoom without a cache limit",
               static_cast<double>(unboundedLargest) / MiB, "MiB");
}
} // namespace

int main(int argc, char** argv)
{
    int rounds = 30;
    std::string fontPath = "DejaVuSans.ttf";
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") == 0)
            rounds = 8;
        else
            fontPath = argv[i];
    Scene scene;
    if (!scene.init(fontPath))
    {
        std::fprintf(stderr, "bench-text: the window or the font %s could not be set up\n", fontPath.c_str());
        return 1;
    }
    qvb::pumpMessages();
    const References references = takeReferences(scene);
    reportCalls(scene);
    reportProcessorCost(scene, rounds);
    reportDrawTime(scene, references, rounds);
    reportFirstUse(scene, fontPath, rounds / 2);
    reportLongParagraph(scene, rounds >= 30 ? 3 : 1);
    reportZoomMemory(scene, fontPath);
    return 0;
}
