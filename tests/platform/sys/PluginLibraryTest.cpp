#include <gtest/gtest.h>

#include <filesystem>

#include "sys/PluginLibrary.h"

namespace {

constexpr const char* kFixture = "libplugin_fixture.so";

TEST(PluginLibrary, LoadsBesideTheProgramWithRequiredAndMissingOptionalExports) {
  sys::PluginLibrary library;
  ASSERT_TRUE(
      library.Load(kFixture, {"PluginFixture_Answer"}, {"PluginFixture_Twice", "PluginFixture_Absent"}))
      << library.Error();
  EXPECT_TRUE(library.Error().empty());
  EXPECT_EQ(library.File(), sys::PluginLibrary::ProgramFolder() / kFixture);
  EXPECT_EQ(library.Get<int (*)()>("PluginFixture_Answer")(), 42);
  EXPECT_EQ(library.Get<int (*)(int)>("PluginFixture_Twice")(4), 8);
  EXPECT_EQ(library.Symbol("PluginFixture_Absent"), nullptr);
  EXPECT_EQ(library.Symbol("PluginFixture_NeverNamed"), nullptr);
}

TEST(PluginLibrary, MissingRequiredExportMakesItInvalid) {
  sys::PluginLibrary library;
  const auto path = (sys::PluginLibrary::ProgramFolder() / kFixture).string();
  EXPECT_FALSE(library.Load(path, {"PluginFixture_Answer", "PluginFixture_Absent"}));
  EXPECT_FALSE(library.Loaded());
  EXPECT_NE(library.Error().find("PluginFixture_Absent"), std::string::npos) << library.Error();
  EXPECT_EQ(library.Symbol("PluginFixture_Answer"), nullptr);
}

TEST(PluginLibrary, MissingFileKeepsTheError) {
  sys::PluginLibrary library;
  EXPECT_FALSE(library.Load("libno_such_plugin.so", {"x"}));
  EXPECT_FALSE(library.Error().empty());
  EXPECT_FALSE(library.Load("/nonexistent/libx.so", {"x"}));
  EXPECT_FALSE(library.Error().empty());
}

TEST(PluginLibrary, NeverUnloadedStaysMappedAfterTheLoader) {
  int (*answer)() = nullptr;
  {
    sys::PluginLibrary library;
    ASSERT_TRUE(library.Load(kFixture, {"PluginFixture_Answer"}, {}, sys::PluginLibrary::Unload::Never));
    answer = library.Get<int (*)()>("PluginFixture_Answer");
  }
  EXPECT_EQ(answer(), 42);
}

}  // namespace
