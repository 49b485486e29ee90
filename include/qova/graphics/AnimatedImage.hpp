#pragma once

#include <qova/Config.hpp>

#include <qova/graphics/Image.hpp>
#include <qova/system/Time.hpp>
#include <qova/system/Vector2.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace qv
{
/// The frames of an animated GIF, each a whole picture as it shows (the
/// earlier frames' disposal applied: kept, restored to what was beneath, or
/// restored to the frame before) with how long it shows. Any other picture
/// loads as one frame of delay zero, so a viewer can take every file this
/// way. Loads take the checks, limits and failure lines of Image; a GIF of
/// more frames than getMaxFrames() is refused, so that a file holds at most
/// the pixel limit times that many pixels.
class QOVA_GRAPHICS_API AnimatedImage
{
public:
    /// Decodes every frame of the file (a UTF-8 path, as Image takes). On
    /// failure writes a line on err(), returns false and holds no frame.
    bool loadFromFile(const std::string& path);
    /// The same for the bytes of a file in memory.
    bool loadFromMemory(const void* data, std::size_t size);

    /// The number of frames; 0 before a successful load.
    std::size_t getFrameCount() const { return m_frames.size(); }
    /// A frame, as it shows; an empty image for an index past the last.
    const Image& getFrame(std::size_t index) const;
    /// How long a frame shows, as the file says (GIF counts hundredths of a
    /// second; many files say 0 and viewers show such frames for about
    /// 0.1 s); zero for an index past the last.
    Time getDelay(std::size_t index) const;
    /// The size of every frame; (0, 0) with no frame.
    Vector2u getSize() const;

    /// The most frames a load takes; 1024 by default. Process-wide, any
    /// thread, for loads that start afterwards.
    static std::size_t getMaxFrames();
    /// Sets what getMaxFrames() returns (at least 1).
    static void setMaxFrames(std::size_t maxFrames);

private:
    std::vector<Image> m_frames;
    std::vector<Time> m_delays;
    Image m_empty;
};
} // namespace qv
