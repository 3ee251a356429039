#include "input/ConfigFileReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "input/ModelConfigReader.h"
#include "ReaderTestSupport.h"
#include "kernel/RunStop.h"
#include "model/ModelConfig.h"

namespace config_file_reader_test {

namespace {

using Files = std::vector<std::string>;

class ConfigFileReaderTest : public ReaderTest {
 protected:
  RunResult ReadConfigOf(const std::string& folder) {
    Model().SetModelFolder(folder);
    return Run([] { ConfigFileReader::Read(Model()); });
  }
};

TEST_F(ConfigFileReaderTest, MissingMandatoryTableStops) {
  struct Case {
    std::string folder;
    std::string expected;
  };
  const std::string relative = FixturePath("config_relative/tables");
  const std::string nowhere = FixturePath("no_such_model");
  const std::string file = FixturePath("config_header_only/VORTELIX.cfg");
  const Case cases[] = {
      {FixturePath("config_header_only"), "model_config not found : error\n"},
      // The first missing one in checking order, though others are missing too.
      {FixturePath("config_missing_wafer_start"), "wafer_start_schedule not found : error\n"},
      // A folder without a configuration file names no table; the line in
      // front says which file was missing, or that the folder was.
      {relative, "Cannot open configuration file \"" + relative +
                     "/VORTELIX.cfg\"\nmodel_config not found : error\n"},
      {nowhere, "Model folder \"" + nowhere + "\" not found, no configuration file \"" + nowhere +
                    "/VORTELIX.cfg\"\nmodel_config not found : error\n"},
      {file, "Model folder \"" + file + "\" is not a folder, no configuration file \"" + file +
                 "/VORTELIX.cfg\"\nmodel_config not found : error\n"},
      // A byte-order mark on the header does not hide the table lines.
      {FixturePath("byte_order_mark"), "model_config not found : error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    ModelData::ResetForTests();
    const RunResult result = ReadConfigOf(c.folder);
    EXPECT_EQ(result.output, c.expected);
    EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
  }
  EXPECT_EQ(Model().GetTableFiles(TABLE_PRODUCT), Files{"product.csv"});
}

TEST_F(ConfigFileReaderTest, TableLinesFillTheTableFiles) {
  const RunResult result = ReadConfigOf(FixturePath("config_tables"));
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");
  // The header line is skipped although it names a table; quotes and spaces
  // around both cells go.
  EXPECT_EQ(Model().GetTableFiles(TABLE_MODEL_CONFIG), Files{"model config.csv"});
  // A third cell is ignored; "Product" names no table.
  EXPECT_EQ(Model().GetTableFiles(TABLE_PRODUCT), Files{"product.csv"});
  EXPECT_EQ(Model().GetTableFiles(TABLE_PROCESS_FLOW), (Files{"flow_a.csv", "flow_b.csv"}));
  // "wip," has one cell and is ignored; "wip, " names wip with an empty path.
  EXPECT_EQ(Model().GetTableFiles(TABLE_WIP), Files{""});
  EXPECT_EQ(Model().GetTableFiles(TABLE_RANDOM_SEEDS), Files{"seeds.csv"});
  EXPECT_FALSE(Model().HasTableFiles(TABLE_SNAPSHOT_WIP));
}

TEST_F(ConfigFileReaderTest, LinesEndInAnyLineEnd) {
  WriteFile("VORTELIX.cfg",
            "TABLE_NAME,FILE_PATH\rmodel_config,a.csv\r\nproduct,b.csv\rwafer_start_schedule,c.csv\n"
            "equipmentgroup_info,d.csv\nequipment_info,e.csv\nequipment_time,f.csv\n"
            "process_flow,g.csv\nwip,h.csv");
  const RunResult result = ReadConfigOf(Folder());
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(Model().GetTableFiles(TABLE_MODEL_CONFIG), Files{"a.csv"});
  EXPECT_EQ(Model().GetTableFiles(TABLE_PRODUCT), Files{"b.csv"});
  EXPECT_EQ(Model().GetTableFiles(TABLE_WIP), Files{"h.csv"});  // last line without an end
}

// Paths in the configuration are relative to the working directory, not to
// the model folder.
TEST_F(ConfigFileReaderTest, RelativePathsAreReadFromTheWorkingDirectory) {
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(FixturePath("config_relative").c_str()), 0);
  const RunResult result = Run([] {
    Model().SetModelFolder(".");
    ConfigFileReader::Read(Model());
    ModelConfigReader::Read(Model());
  });
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(Model().GetModelConfig()->GetRandomSeed(), 7);
}

// An empty folder argument (an unset variable in a script) names no folder,
// even where the working directory holds a model: that model is not run.
TEST_F(ConfigFileReaderTest, EmptyFolderIsNoFolder) {
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(FixturePath("config_relative").c_str()), 0);
  const RunResult result = ReadConfigOf("");
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(result.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(result.output,
            "Model folder \"\" not found, no configuration file \"VORTELIX.cfg\"\n"
            "model_config not found : error\n");
}

}  // namespace

}  // namespace config_file_reader_test
