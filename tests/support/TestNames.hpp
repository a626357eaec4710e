#pragma once

#include <gtest/gtest.h>
#include <string>

namespace zolt::test {

// Names a parameterised case after its `name` field.
struct CaseName {
    template <typename T> std::string operator()(const testing::TestParamInfo<T>& info) const {
        return info.param.name;
    }
};

} // namespace zolt::test
