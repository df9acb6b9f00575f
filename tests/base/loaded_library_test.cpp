// The one loader of the libraries loaded on first use: a library is loaded once and kept, a
// missing library or symbol is an answer (nullptr), never a crash.

#include "base/loaded_library.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace tolvane {
namespace {

using length_function = std::size_t (*)(const char*);

struct length_api {
    length_function length = nullptr;
};

int loads = 0;

bool load_length(length_api& api) {
    ++loads;
    // The C library, which every program has loaded already.
    return find_symbol(open_library("libc.so.6"), "strlen", api.length);
}

bool load_missing(length_api& api) {
    ++loads;
    return find_symbol(open_library("libtolvane-none.so.0"), "strlen", api.length);
}

TEST(LoadedLibrary, FindsAFunctionByNameAndLoadsOnce) {
    loads = 0;
    const length_api* first = loaded_once<length_api, load_length>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->length("tolvane"), 7U);
    EXPECT_EQ((loaded_once<length_api, load_length>()), first) << "the same table, not loaded again";
    EXPECT_EQ(loads, 1);
}

TEST(LoadedLibrary, AMissingLibraryOrSymbolIsNoTable) {
    EXPECT_EQ(open_library("libtolvane-none.so.0"), nullptr);
    length_function f = &std::strlen;
    EXPECT_FALSE(find_symbol(nullptr, "strlen", f));
    EXPECT_EQ(f, nullptr);
    EXPECT_FALSE(find_symbol(open_library("libc.so.6"), "tolvane_no_such_function", f));
    EXPECT_EQ(f, nullptr);

    loads = 0;
    EXPECT_EQ((loaded_once<length_api, load_missing>()), nullptr);
    EXPECT_EQ((loaded_once<length_api, load_missing>()), nullptr) << "still none, and not tried again";
    EXPECT_EQ(loads, 1);
}

}  // namespace
}  // namespace tolvane
