// Text kept at the smallest size: for nodes that hold text for a document's whole life.
#ifndef VORNCOMMON_COMMON_VXCOMPACTTEXT_H
#define VORNCOMMON_COMMON_VXCOMPACTTEXT_H

#include <cstdint>
#include <cstring>

#include <unicode/unistr.h>

namespace VornCommon {

using icu::UnicodeString;

/// A UTF-16 text stored in whichever of UTF-8 and UTF-16 takes fewer bytes (UTF-8 for text
/// that is mostly Latin, UTF-16 for CJK and the like), at exactly that size: up to 8 bytes in
/// the object itself, longer texts in one block of the small-object pools. Any sequence of
/// code units round-trips, unpaired surrogates included (UTF-8 form writes them as three-byte
/// sequences, as for any other BMP code point). The object is 12 bytes with 4-byte alignment.
/// Texts of 2^31 stored bytes or more cannot be kept (std::length_error).
class VxCompactText {
public:
    VxCompactText() noexcept { std::memset(store, 0, sizeof store); }
    VxCompactText(const char16_t* text, int32_t length) : VxCompactText() { assign(text, length); }
    explicit VxCompactText(const UnicodeString& text) : VxCompactText() { assign(text); }
    VxCompactText(const VxCompactText& other) : VxCompactText() { *this = other; }
    VxCompactText& operator=(const VxCompactText& other);
    ~VxCompactText() { release(); }

    void assign(const char16_t* text, int32_t length);
    void assign(const UnicodeString& text) { assign(text.getBuffer(), text.length()); }

    /// Length in UTF-16 code units (counted for UTF-8 storage).
    int32_t length() const;
    bool isEmpty() const { return size == 0; }
    /// The text as a new string of exactly its length.
    UnicodeString toString() const;
    /// Appends the text to `out` (a caller reusing one buffer allocates nothing).
    void appendTo(UnicodeString& out) const;
    /// The stored form as it stands: UTF-8 bytes, or UTF-16 units when `utf16` (`size` counts
    /// bytes either way). Valid until the text changes.
    struct View {
        const void* data;
        std::size_t size;
        bool utf16;
    };
    View view() const { return View{bytes(), storedBytes(), isUtf16()}; }
    /// Decodes the UTF-8 form (as view() shows it) into `out`, which needs room for `size`
    /// units; returns the units written.
    static int32_t decodeUtf8(const void* bytes, std::size_t size, char16_t* out);
    /// Bytes of storage besides the object itself.
    std::size_t heapBytes() const { return isInline() ? 0 : storedBytes(); }

private:
    static constexpr uint32_t kUtf16 = 0x80000000u;
    static constexpr std::size_t kInline = 8;

    std::size_t storedBytes() const { return size & ~kUtf16; }
    bool isUtf16() const { return (size & kUtf16) != 0; }
    bool isInline() const { return storedBytes() <= kInline; }
    const char* bytes() const {
        if (isInline()) return store;
        const char* p;
        std::memcpy(&p, store, sizeof p);
        return p;
    }
    void release();

    // Inline bytes, or the pointer to the pool block (copied in and out: 4-byte alignment keeps
    // the object at 12 bytes).
    char store[kInline];
    uint32_t size = 0; // stored bytes, with kUtf16 set for the UTF-16 form
};

} // namespace VornCommon

#endif
