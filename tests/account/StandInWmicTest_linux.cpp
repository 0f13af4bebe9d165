#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "Environment.h"
#include "starter/account/InfoUtils.h"

namespace com::kelto::starter {
namespace {

TEST(StandInWmic, GivesTheProcessorIdAsSixteenHexDigits) {
    const auto path = fixtures::SearchPathOverride::first(
        std::filesystem::absolute(KELTO_STAND_IN_WMIC).parent_path());
    EXPECT_THAT(InfoUtils::getCPUSerialNumber(), testing::MatchesRegex("[0-9A-F]{16}"));
}

}  // namespace
}  // namespace com::kelto::starter
