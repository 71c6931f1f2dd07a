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
#include <vorncommon/common/VxChar.h>
// ---- end common ----

// ---- values ----
#include <vorncommon/values/VxName.h>
#include <vorncommon/values/VxBuiltinNames.h>
#include <vorncommon/values/VxLength.h>
#include <vorncommon/values/VxValue.h>
#include <vorncommon/values/VxValueArray.h>
#include <vorncommon/values/VxColor.h>
#include <vorncommon/values/VxTokenizer.h>
#include <vorncommon/values/VxParser.h>
#include <vorncommon/values/VxScript.h>
#include <vorncommon/values/VxLang.h>
#include <vorncommon/values/TransMatrix.h>
#include <vorncommon/values/VxUnicodeRange.h>
#include <vorncommon/values/VxPaper.h>
#include <vorncommon/values/VxWritingMode.h>
// ---- end values ----

// ---- dom ----
#include <vorncommon/dom/NamespaceManager.h>
#include <vorncommon/dom/VxNode.h>
#include <vorncommon/dom/VxNodeList.h>
#include <vorncommon/dom/AttrNodeMap.h>
#include <vorncommon/dom/VxNodeIterator.h>
#include <vorncommon/dom/VxElement.h>
#include <vorncommon/dom/VxAttr.h>
#include <vorncommon/dom/VxTextNode.h>
#include <vorncommon/dom/VxDocumentFragment.h>
#include <vorncommon/dom/VxDocument.h>
// ---- end dom ----

// ---- xml ----
#include <vorncommon/xml/VxMSXmlParser.h>
#include <vorncommon/xml/VxXmlParser.h>
#include <vorncommon/xml/VxXmlUtil.h>
#include <vorncommon/xml/VxXmlSerializer.h>
// ---- end xml ----

// ---- streams ----
#include <vorncommon/streams/VxMemStream.h>
#include <vorncommon/streams/VxConvStream.h>
#include <vorncommon/streams/VxICUStream.h>
#include <vorncommon/streams/VxStrStream.h>
#include <vorncommon/streams/VxCustomStream.h>
#include <vorncommon/streams/VxGzipStream.h>
#include <vorncommon/streams/VxInflaterStream.h>
// ---- end streams ----

// ---- uri ----
#include <vorncommon/uri/VxUri.h>
#include <vorncommon/uri/VxUriStream.h>
#include <vorncommon/uri/VxDataUri.h>
#include <vorncommon/uri/VxTempFile.h>
#include <vorncommon/uri/JZIOobj.h>
// ---- end uri ----

// ---- archive ----
#include <vorncommon/archive/OleCompFile.h>
#include <vorncommon/archive/OleStream.h>
#include <vorncommon/archive/OleSummaryInformation.h>
#include <vorncommon/archive/VxZipFile.h>
// ---- end archive ----

// ---- format ----
#include <vorncommon/format/VxUtil.h>
#include <vorncommon/format/XlsFormatString.h>
// ---- end format ----

#endif
