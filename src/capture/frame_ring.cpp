#include "capture/frame_ring.h"

#include <algorithm>

FrameRing::FrameRing(size_t capacityFrames)
    : capacity_(capacityFrames), frames_(std::make_unique<StereoFrame[]>(capacityFrames)) {}

size_t FrameRing::Write(const StereoFrame* frames, size_t count) {
    const size_t head = head_.load(std::memory_order_relaxed);
    const size_t tail = tail_.load(std::memory_order_acquire);
    const size_t n = std::min(count, capacity_ - (head - tail));
    for (size_t i = 0; i < n; ++i) frames_[(head + i) % capacity_] = frames[i];
    head_.store(head + n, std::memory_order_release);
    return n;
}

size_t FrameRing::Available() const {
    return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed);
}

bool FrameRing::Read(StereoFrame* out, size_t count) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (head_.load(std::memory_order_acquire) - tail < count) return false;
    for (size_t i = 0; i < count; ++i) out[i] = frames_[(tail + i) % capacity_];
    tail_.store(tail + count, std::memory_order_release);
    return true;
}

void FrameRing::Clear() { tail_.store(head_.load(std::memory_order_acquire), std::memory_order_release); }
