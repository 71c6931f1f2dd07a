// The code-conversion layer behind VxConvStream and VxConvOStream: conversion between a named
// encoding and UTF-16 on top of the C library's iconv, and encoding detection of a byte sample.
// Callers fill a context record, open its two sides by name, then call convert() repeatedly.
#ifndef VORNCOMMON_SRC_PLATFORM_VXCONVLAYER_H
#define VORNCOMMON_SRC_PLATFORM_VXCONVLAYER_H

#include <cstdint>

namespace VornCommon {
namespace VxConvLayer {

/// Words of the destination-side option record (72 words, 288 bytes).
constexpr int kDestOptionWords = 72;
constexpr int kDestOptWriteBOM = 0;   ///< nonzero: write a byte-order mark to a Unicode target
constexpr int kDestOptSubstitute = 1; ///< nonzero: replace unmappable characters
constexpr int kDestOptValid = 2;      ///< must be 1
constexpr int kDestOptSubstChars = 3; ///< high half: wide substitute, low half: narrow one
constexpr int kDestOptLineEnds = 70;  ///< line-end mode (LF_CONVERT values; 3 keeps them)
/// Words of the source-side option record (3 words).
constexpr int kSourceOptionWords = 3;
constexpr int kSourceOptStopOnError = 0; ///< nonzero: invalid input ends the conversion
constexpr int kSourceOptValid = 2;       ///< must be 1

/// Line-end modes of kDestOptLineEnds: every CR LF, CR or LF becomes the chosen line end.
constexpr uint32_t kLineEndsCRLF = 0;
constexpr uint32_t kLineEndsLF = 1;
constexpr uint32_t kLineEndsCR = 2;
constexpr uint32_t kLineEndsKeep = 3;

constexpr int kStatusOK = 0;
constexpr int kStatusFailed = 1;

struct Converter;

/// The conversion context. The caller sets the buffer fields before each convert() call; the
/// layer updates the counts and the status. Zero it before opening.
struct Context {
    const char* input;      ///< input bytes
    uint32_t inputConsumed; ///< out: bytes of `input` consumed by the last convert()
    uint32_t inputLength;   ///< bytes available at `input`
    uint32_t flags;         ///< kFlagFinal: no input follows; flush the shift state
    char* output;           ///< output area
    uint32_t outputLength;  ///< out: bytes written to `output` by the last convert()
    uint32_t outputSize;    ///< capacity of `output`
    int status;             ///< out: kStatusOK or kStatusFailed
    Converter* converter;   ///< owned by the layer; released by release()
    char destName[40];
    uint32_t destOptions[kDestOptionWords];
};

constexpr uint32_t kFlagFinal = 1;

/// Opens the destination side (the encoding converted into). 0 on success.
int openDestination(Context* ctx, const uint32_t* options, const char* encoding);
/// Opens the source side (the encoding converted from) and with it the conversion; the
/// destination must be open. 0 on success.
int openSource(Context* ctx, const uint32_t* options, const char* encoding);
/// Converts `input` into `output` as far as both allow. Sets the status to kStatusFailed on
/// invalid input (after delivering what came before it) or when the context is not open.
void convert(Context* ctx);
/// Releases the conversion; the context may be opened again.
void release(Context* ctx);
/// Records the directory of conversion tables (kept for callers; the C library finds its own).
void setTablePath(const char* path);
/// The path given to setTablePath (empty when none).
const char* getTablePath();

/// A byte sample to detect the encoding of.
struct DetectSample {
    const char* data;
    uint32_t length;
    char name[40];  ///< out: the detected encoding's canonical name
    int confidence; ///< out: 0..100
    bool confident; ///< out: confidence reaches 50
};
/// Detects the encoding of the sample. 1 on success.
int detect(DetectSample* sample);

/// True when `name` may be handed to a converter: 1..39 characters of letters, digits and
/// . _ : - + ( ); anything else (paths, option suffixes) is refused.
bool isAcceptableName(const char* name);

} // namespace VxConvLayer
} // namespace VornCommon

#endif
