// Compressed test data made by zlib itself: raw deflate and gzip members.
#ifndef VORNCOMMON_TESTS_VXDEFLATETESTUTIL_H
#define VORNCOMMON_TESTS_VXDEFLATETESTUTIL_H

#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

namespace vxtest {

/// `data` compressed in one call: `windowBits` -15 gives raw deflate, 31 a gzip member.
inline std::string zlibCompress(const std::string& data, int windowBits, int level = 6) {
    z_stream zs{};
    deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, data.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

/// Raw deflate data.
inline std::string rawDeflate(const std::string& data, int level = 6) {
    return zlibCompress(data, -15, level);
}

/// One gzip member.
inline std::string zlibGzip(const std::string& data, int level = 6) {
    return zlibCompress(data, 31, level);
}

} // namespace vxtest

#endif
