// Umbrella header: every public header of the library.
#ifndef VORNCOMMON_VORNCOMMON_H
#define VORNCOMMON_VORNCOMMON_H

// ---- common ----
#include <vorncommon/common/VxTypeIds.h>
#include <vorncommon/common/VxObject.h>
#include <vorncommon/common/VxLock.h>
#include <vorncommon/common/VxLibrary.h>
#include <vorncommon/common/VxError.h>
#include <vorncommon/common/VxString.h>
// ---- end common ----


// ---- values ----
#include <vorncommon/values/VxName.h>
#include <vorncommon/values/VxParser.h>
// ---- end values ----


// ---- dom ----
// ---- end dom ----


// ---- xml ----
#include <vorncommon/xml/VxXmlParser.h>
#include <vorncommon/xml/VxXmlUtil.h>
// ---- end xml ----


// ---- streams ----
// ---- end streams ----


// ---- uri ----
// ---- end uri ----


// ---- archive ----
// ---- end archive ----


// ---- format ----
#include <vorncommon/format/VxUtil.h>
// ---- end format ----

#endif
