// Run-time names used by the tests must outlive the documents the tests create and destroy.
#include "dom/DomTestUtil.h"

namespace {
::testing::Environment* const nameTableHold =
    ::testing::AddGlobalTestEnvironment(new VornCommon::domtest::NameTableHold);
}
