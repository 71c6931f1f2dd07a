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
/// sequences, as for any other BMP code point). The object is 12 bytes with 4-byte alignment;
/// its inline bytes come last, so that an owner allocated with room behind it can keep a longer
/// text in that room too (assignEncoded). Its top byte is free for the owner (ownerByte).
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

    /// A text in stored form, as encode() gives it.
    struct Encoded {
        const void* data;
        std::size_t size; // bytes
        bool utf16;
    };
    /// The longest text encode() takes, in code units.
    static constexpr int32_t kMaxEncoded = 1 << 16;
    /// The stored form of a text of up to kMaxEncoded units (std::length_error beyond), in a
    /// buffer of the calling thread that the next encode() or assign() on that thread reuses
    /// (or in `text` itself for the UTF-16 form).
    static Encoded encode(const char16_t* text, int32_t length);
    /// Takes a text in stored form. `room` bytes directly behind this object belong to it (the
    /// owner was allocated with them): a text that fits its inline bytes and that room is kept
    /// there, others in a block of their own as usual.
    void assignEncoded(const Encoded& text, std::size_t room);
    /// Keeps a text whose units are all below 0x80 as its bytes, written straight into the
    /// inline bytes and the `room` bytes behind the object (which must hold all but the
    /// inline ones). Returns false, with the text left empty, when a unit is not ASCII
    /// or the text does not fit.
    bool assignAsciiInPlace(const char16_t* text, int32_t length, std::size_t room);
    /// True when every unit is below 0x80 (the text then takes one byte per unit). Short texts
    /// (most attribute values) are settled here, longer ones eight units at a time.
    static bool isAscii(const char16_t* text, int32_t length) {
        if (length >= 8) return isAsciiLong(text, length);
        for (int32_t i = 0; i < length; ++i)
            if (text[i] >= 0x80) return false;
        return true;
    }
    /// The room assignEncoded() needs behind the object to keep a text of `bytes` stored bytes
    /// there.
    static std::size_t roomFor(std::size_t bytes) { return bytes > kInline ? bytes - kInline : 0; }

    /// Length in UTF-16 code units (counted for UTF-8 storage).
    int32_t length() const;
    bool isEmpty() const { return (word & (kBig | kLengthMask)) == 0; }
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
    /// Eight bits kept with the text for its owner; 0 in a new object, unchanged by
    /// assignments.
    std::uint8_t ownerByte() const { return static_cast<std::uint8_t>(word >> 24); }
    void setOwnerByte(std::uint8_t b) { word = (word & ~kOwnerMask) | (uint32_t(b) << 24); }
    /// Bytes of storage besides the object itself (for a text kept behind it, that room).
    std::size_t heapBytes() const {
        if (isInline()) return 0;
        if (isBehind()) return storedBytes() - kInline;
        return storedBytes() + ((word & kBig) ? kBigHeader : 0);
    }

private:
    static bool isAsciiLong(const char16_t* text, int32_t length);

    // The word: the stored length (when not kBig), three flags, and the owner's byte on top.
    static constexpr uint32_t kLengthMask = (1u << 21) - 1;
    static constexpr uint32_t kUtf16 = 1u << 21;
    static constexpr uint32_t kBehind = 1u << 22; // runs on past `store` into the owner's room
    static constexpr uint32_t kBig = 1u << 23;    // length in front of the block's text
    static constexpr uint32_t kOwnerMask = 0xFF000000u;
    static constexpr std::size_t kInline = 8;
    static constexpr std::size_t kBigHeader = sizeof(std::uint64_t);

    const char* block() const {
        const char* p;
        std::memcpy(&p, store, sizeof p);
        return p;
    }
    std::size_t storedBytes() const {
        if (!(word & kBig)) return word & kLengthMask;
        std::uint64_t n;
        std::memcpy(&n, block(), sizeof n);
        return static_cast<std::size_t>(n);
    }
    bool isUtf16() const { return (word & kUtf16) != 0; }
    bool isBehind() const { return (word & kBehind) != 0; }
    bool isInline() const { return (word & (kBig | kLengthMask)) <= kInline; }
    const char* bytes() const {
        if (isInline() || isBehind()) return store;
        return (word & kBig) ? block() + kBigHeader : block();
    }
    /// A block for `n` stored bytes (with the length in front when the word cannot hold it);
    /// `text` receives where the bytes go.
    static char* newBlock(std::size_t n, char*& text);
    /// Points the object at `block` (from newBlock) holding `n` bytes; the old storage must be
    /// released.
    void install(char* block, std::size_t n, bool utf16);
    /// Keeps `n` bytes already written to `store` (and the room behind it).
    void installInPlace(std::size_t n, bool utf16);
    void release();

    uint32_t word = 0;
    // Inline bytes (the start of a text kept behind the object), or the pointer to the pool
    // block (copied in and out: 4-byte alignment keeps the object at 12 bytes). Last, so that
    // a text kept behind the object continues it.
    char store[kInline];
};

} // namespace VornCommon

#endif
