// The per-language alphabets of list numbering, built once under the library lock.
#include <atomic>
#include <map>

#include <vorncommon/common/VxLock.h>

#include "format/VxNumberAlphabetData.h"
#include "format/VxNumberFormatImpl.h"

namespace VornCommon {
namespace NumberFormat {

namespace {

using AlphabetMap = std::map<VxLang, UnicodeString>;
// One map per AlphabetKind value.
constexpr int kMapCount = 6;

// Set with release only after all maps are filled; readers acquire it before touching
// s_alphabetMaps.
std::atomic<bool> s_alphabetsBuilt{false};
AlphabetMap* s_alphabetMaps[kMapCount] = {};

// Index of the script's capital map; its small map is the next index, matching the order of
// AlphabetKind.
int capitalIndex(AlphabetScript script) {
    switch (script) {
    case AlphabetScript::Latin:
        return static_cast<int>(AlphabetKind::LatinCapital);
    case AlphabetScript::Greek:
        return static_cast<int>(AlphabetKind::GreekCapital);
    case AlphabetScript::Cyrillic:
        return static_cast<int>(AlphabetKind::CyrillicCapital);
    }
    return 0;
}

// Caller holds the library lock.
void buildMaps() {
    // All six maps are allocated even if some stay empty, so every kind index points at a map. An
    // entry with no capital letters fills only the small map, and a later entry for the same
    // language overwrites.
    for (AlphabetMap*& m : s_alphabetMaps) m = new AlphabetMap;
    for (const LanguageAlphabet& a : kLanguageAlphabets) {
        VxLang key(a.language);
        int cap = capitalIndex(a.script);
        if (a.capital) (*s_alphabetMaps[cap])[key] = UnicodeString(a.capital);
        (*s_alphabetMaps[cap + 1])[key] = UnicodeString(a.small);
    }
}

} // namespace

bool findLanguageAlphabet(AlphabetKind kind, const VxLang& lang, UnicodeString& alphabet) {
    // Double-checked build: the acquire load skips the lock once the maps exist. Under the VxMutex
    // guard the relaxed reload keeps two racing threads from both building.
    if (!s_alphabetsBuilt.load(std::memory_order_acquire)) {
        VxMutex m;
        if (!s_alphabetsBuilt.load(std::memory_order_relaxed)) {
            buildMaps();
            s_alphabetsBuilt.store(true, std::memory_order_release);
        }
    }
    const AlphabetMap& map = *s_alphabetMaps[static_cast<int>(kind)];
    auto it = map.find(lang);
    if (it == map.end()) return false;
    alphabet = it->second;
    return true;
}

// Clears the flag before freeing, so the next lookup rebuilds; does nothing if the maps were never
// built.
void releaseLanguageAlphabets() {
    VxMutex m;
    if (!s_alphabetsBuilt.load(std::memory_order_relaxed)) return;
    s_alphabetsBuilt.store(false, std::memory_order_release);
    for (AlphabetMap*& map : s_alphabetMaps) {
        delete map;
        map = nullptr;
    }
}

} // namespace NumberFormat
} // namespace VornCommon
