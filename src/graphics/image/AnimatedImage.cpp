/*
 * Holds the frames and delays of an animation decoded by ImageLoader. Both loads read the shared
 * frame limit, decode into local lists and pass these to keepFrames, which replaces what the
 * object held; the getters answer from the kept lists.
 */
#include <qova/graphics/AnimatedImage.hpp>

#include "graphics/image/ImageLoader.hpp"

#include <atomic>

namespace qv
{
namespace
{
// The frame limit of every load; atomic, as Image's pixel limit is.
std::atomic<std::size_t> maxFrames(1024);

// Runs after a failed load too, so whatever that load left in the lists takes the place of the
// earlier animation.
void keepFrames(std::vector<Image>& frames, const std::vector<int>& delays, std::vector<Image>& kept,
                std::vector<Time>& keptDelays)
{
    kept = std::move(frames);
    keptDelays.clear();
    for (int delay : delays)
        keptDelays.push_back(milliseconds(delay));
}
} // namespace

std::size_t AnimatedImage::getMaxFrames()
{
    return maxFrames.load(std::memory_order_relaxed);
}

void AnimatedImage::setMaxFrames(std::size_t limit)
{
    // A limit of 0 becomes 1. Relaxed order is enough because no other data is published through
    // this value.
    maxFrames.store(limit < 1 ? 1 : limit, std::memory_order_relaxed);
}

bool AnimatedImage::loadFromFile(const std::string& path)
{
    std::vector<Image> frames;
    std::vector<int> delays;
    const bool loaded = priv::ImageLoader::instance().loadFramesFromFile(path, getMaxFrames(), frames, delays);
    keepFrames(frames, delays, m_frames, m_delays);
    return loaded;
}

bool AnimatedImage::loadFromMemory(const void* data, std::size_t size)
{
    std::vector<Image> frames;
    std::vector<int> delays;
    const bool loaded =
        priv::ImageLoader::instance().loadFramesFromMemory(data, size, getMaxFrames(), frames, delays);
    keepFrames(frames, delays, m_frames, m_delays);
    return loaded;
}

const Image& AnimatedImage::getFrame(std::size_t index) const
{
    // Past the end the reference is to a member, not a temporary, so it outlives the call.
    return index < m_frames.size() ? m_frames[index] : m_empty;
}

Time AnimatedImage::getDelay(std::size_t index) const
{
    return index < m_delays.size() ? m_delays[index] : Time();
}

Vector2u AnimatedImage::getSize() const
{
    return m_frames.empty() ? Vector2u() : m_frames.front().getSize();
}
} // namespace qv
