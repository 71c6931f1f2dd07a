#include <vorncommon/common/VxString.h>

namespace VornCommon {

const VxEmptyString VxEmptyString::EMPTY_VALUE;
const VxBogusString VxBogusString::BOGUS_VALUE;

} // namespace VornCommon
