#include "kernel/run/ProgramMain.h"

#include "KernelTestSupport.h"

TEST(ProgramMainTest, NoArgumentPrintsBannerAndSucceeds) {
  char name[] = "zelmoria";
  char* argv[] = {name, nullptr};
  testing::internal::CaptureStdout();
  const int rc = program_main(1, argv);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("2.1.3353.12433\n"), std::string::npos);
}
