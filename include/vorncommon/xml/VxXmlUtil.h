// Static XML helpers: qualified names, parser and serializer factories, document probing.
#ifndef VORNCOMMON_XML_VXXMLUTIL_H
#define VORNCOMMON_XML_VXXMLUTIL_H

#include <unicode/unistr.h>

#include <vorncommon/common/VxObject.h>
#include <vorncommon/values/VxName.h>

namespace VornCommon {

using icu::UnicodeString;

class VxXmlUtil {
public:
    // ---- Qualified names ----



    // ---- end of qualified names section ----


    // ---- Parser factory and document probing ----



    // ---- end of parser factory section ----


    // ---- Serializer factory and stylesheets ----

    /// A new XmlSerializerImpl, without output.
    static VxPtr<class VxXmlSerializer> createXmlSerializer();

    // ---- end of serializer section ----

private:
    VxXmlUtil() = delete;
};

} // namespace VornCommon

#endif
