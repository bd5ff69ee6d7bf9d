#pragma once

#include <sys/mman.h>
#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace vf {

// The size of a transparent huge page on x86-64 and most other systems.
inline constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Anonymous memory for one large block (a photo's file, a decoded picture),
// in huge pages where the system hands them out on request. Fresh memory is
// otherwise faulted in 4 KiB at a time, and for a 24-megapixel photo those
// faults cost more than a third of the whole rendition on a virtual machine.
// Without huge pages, or for a block smaller than one, it is ordinary zeroed
// memory.
class LargePageBuffer {
  public:
    // Empty (null data) when `bytes` is 0 or the memory cannot be had.
    explicit LargePageBuffer(std::size_t bytes);
    ~LargePageBuffer();
    LargePageBuffer(LargePageBuffer&& other) noexcept;
    LargePageBuffer& operator=(LargePageBuffer&& other) noexcept;
    LargePageBuffer(const LargePageBuffer&) = delete;
    LargePageBuffer& operator=(const LargePageBuffer&) = delete;

    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

  private:
    void release();

    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// A picture of that size and format whose pixels live in a LargePageBuffer,
// freed with the last copy of the image; an ordinary picture when it is
// smaller than a huge page (a thumbnail); null when the memory cannot be had.
QImage largePageImage(QSize size, QImage::Format format);

inline LargePageBuffer::LargePageBuffer(std::size_t bytes) {
    if (bytes == 0) {
        return;
    }
    // Only whole huge pages are advised, so that the block is never more
    // resident than its size: the tail, and a block smaller than one huge
    // page, keep ordinary pages.
    const bool huge = bytes >= kHugePage;
    const std::size_t advised = bytes / kHugePage * kHugePage;
    // One huge page more than needed, so that the block can start on a huge
    // page's boundary.
    const std::size_t length = huge ? bytes + kHugePage : bytes;
    void* mapping =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        return;
    }
    auto start = reinterpret_cast<std::uintptr_t>(mapping);
    if (huge) {
        start = (start + kHugePage - 1) & ~(std::uintptr_t(kHugePage) - 1);
        // Only advice: where huge pages are off, the block stays usable.
        madvise(reinterpret_cast<void*>(start), advised, MADV_HUGEPAGE);
    }
    mapping_ = mapping;
    mappingSize_ = length;
    data_ = reinterpret_cast<unsigned char*>(start);
    size_ = bytes;
}

inline LargePageBuffer::~LargePageBuffer() {
    release();
}

inline LargePageBuffer::LargePageBuffer(LargePageBuffer&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mappingSize_(std::exchange(other.mappingSize_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

inline LargePageBuffer& LargePageBuffer::operator=(LargePageBuffer&& other) noexcept {
    if (this != &other) {
        release();
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappingSize_ = std::exchange(other.mappingSize_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

inline void LargePageBuffer::release() {
    if (mapping_) {
        munmap(mapping_, mappingSize_);
    }
    mapping_ = nullptr;
    mappingSize_ = 0;
    data_ = nullptr;
    size_ = 0;
}

inline QImage largePageImage(QSize size, QImage::Format format) {
    if (size.isEmpty() || format == QImage::Format_Invalid) {
        return {};
    }
    // The row length QImage itself would choose: 32-bit aligned rows.
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bytesPerLine = (qint64(size.width()) * depth + 31) / 32 * 4;
    const qint64 bytes = bytesPerLine * size.height();
    if (bytesPerLine > std::numeric_limits<int>::max() || bytes <= 0) {
        return {};
    }
    if (bytes < qint64(kHugePage)) {
        return QImage(size, format);
    }
    auto* buffer = new LargePageBuffer(std::size_t(bytes));
    if (!buffer->data()) {
        delete buffer;
        return {};
    }
    return QImage(
        buffer->data(), size.width(), size.height(), qsizetype(bytesPerLine), format,
        [](void* info) { delete static_cast<LargePageBuffer*>(info); }, buffer);
}

}  // namespace vf
