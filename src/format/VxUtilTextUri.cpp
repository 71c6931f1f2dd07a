// VxUtil URI unquoting: the CSS url() reading of VxUri does the work.
#include <vorncommon/format/VxUtil.h>

#include <vorncommon/uri/VxUri.h>

namespace VornCommon {

UnicodeString VxUtil::unquoteUri(const UnicodeString& text) {
    return VxUri(text, VxUri::URISTR_CSS_AUTO).toString();
}

} // namespace VornCommon
