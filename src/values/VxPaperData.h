// The table of named paper sizes behind VxPaper.
#ifndef VORNCOMMON_SRC_VALUES_VXPAPERDATA_H
#define VORNCOMMON_SRC_VALUES_VXPAPERDATA_H

namespace VornCommon {

/// Unit numbers of the table rows (the value units for millimetres and inches).
enum PaperUnit : unsigned char { PAPER_MM = 7, PAPER_IN = 8 };

struct PaperRow {
    const char* name; // lower case ASCII
    float width;
    float height;
    PaperUnit unit;
};

/// In lookup order: when a name repeats, its first row is the one used.
extern const PaperRow kPaperRows[];
extern const int kPaperRowCount;

} // namespace VornCommon

#endif
