// Paper-size lookup over a lazily built table.
#include <vorncommon/values/VxPaper.h>

#include <atomic>
#include <cmath>
#include <map>

#include <unicode/locid.h>

#include <vorncommon/common/VxLock.h>
#include <vorncommon/format/VxUtil.h>

#include "common/VxCleanup.h"
#include "VxPaperData.h"

namespace VornCommon {

namespace {

struct PaperSize {
    float width;
    float height;
    PaperUnit unit;
};

using PaperMap = std::map<UnicodeString, PaperSize>;

std::atomic<PaperMap*> s_paperMap{nullptr};

const PaperMap& paperMap() {
    PaperMap* map = s_paperMap.load(std::memory_order_acquire);
    if (map) return *map;
    VxMutex guard;
    map = s_paperMap.load(std::memory_order_relaxed);
    if (!map) {
        map = new PaperMap;
        for (int i = 0; i < kPaperRowCount; ++i) {
            const PaperRow& row = kPaperRows[i];
            // emplace keeps the first row of a repeated name.
            map->emplace(UnicodeString(row.name, -1, US_INV),
                         PaperSize{row.width, row.height, row.unit});
        }
        s_paperMap.store(map, std::memory_order_release);
    }
    return *map;
}

const CleanupRegistration s_cleanup(CleanupOrder::Paper, &VxPaper::cleanup);

// "<w>x<h>mm" or "<w>x<h>in" making up the whole of text.
bool readSelfDescribing(const UnicodeString& text, float& width, float& height, PaperUnit& unit) {
    UnicodeString copy(text);
    const char16_t* p = copy.getTerminatedBuffer();
    if (!p) return false;
    const char16_t* limit = p + copy.length();
    const char16_t* q;
    double w = VxUtil::parseNumber(p, &q, nullptr);
    if (q == p || *q != u'x') return false;
    p = q + 1;
    double h = VxUtil::parseNumber(p, &q, nullptr);
    if (q == p || limit - q != 2) return false;
    if (q[0] == u'm' && q[1] == u'm') {
        unit = PAPER_MM;
    } else if (q[0] == u'i' && q[1] == u'n') {
        unit = PAPER_IN;
    } else {
        return false;
    }
    float fw = static_cast<float>(w), fh = static_cast<float>(h);
    if (!(fw > 0 && fh > 0) || std::isinf(fw) || std::isinf(fh)) return false;
    width = fw;
    height = fh;
    return true;
}

} // namespace

UnicodeString VxPaper::normalize(const UnicodeString& name) {
    UnicodeString s(name);
    return s.toLower(icu::Locale::getRoot());
}

bool VxPaper::searchPaper(const UnicodeString& name, float& width, float& height,
                          VxValueUnitType& unit) {
    if (name.isBogus()) return false;
    UnicodeString key = normalize(name);
    const PaperMap& map = paperMap();
    auto it = map.find(key);
    if (it != map.end()) {
        width = it->second.width;
        height = it->second.height;
        unit = static_cast<VxValueUnitType>(it->second.unit);
        return true;
    }
    PaperUnit u;
    if (!readSelfDescribing(key.tempSubString(key.lastIndexOf(u'_') + 1), width, height, u))
        return false;
    unit = static_cast<VxValueUnitType>(u);
    return true;
}

bool VxPaper::searchPaper(const UnicodeString& name, VxLength& width, VxLength& height) {
    float w, h;
    VxValueUnitType unit;
    if (!searchPaper(name, w, h, unit)) return false;
    width = VxLength(w, unit);
    height = VxLength(h, unit);
    return true;
}

void VxPaper::cleanup() {
    delete s_paperMap.exchange(nullptr);
}

} // namespace VornCommon
