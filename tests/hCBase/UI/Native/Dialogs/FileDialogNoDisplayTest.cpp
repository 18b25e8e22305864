/*
 * Calls the save, open and folder choosers in turn without setting up GTK first, and checks that
 * each returns an empty path and leaves the caller's output arguments as they were.
 */
#include "UI/Native/FileDialog.h"

#include <gtest/gtest.h>

namespace {

namespace FileDialog = UI::Native::FileDialog;

// Without a display nothing is shown and every chooser answers as if cancelled, callbacks untouched.
TEST(FileDialogNoDisplayTest, EveryChooserAnswersEmpty)
{
  // An arbitrary mark: finding 77 again afterwards shows that the selected format was not
  // overwritten, not even with 0.
  unsigned selected = 77;
  EXPECT_TRUE(FileDialog::ShowSaveDialog(Util::FolderPath("/tmp"), String("shot"), String(), String("*.png"), 1,
                                         String("Save"), nullptr, &selected,
                                         [](void*, void*, void*) { FAIL(); }, nullptr)
                .IsEmpty());
  EXPECT_EQ(77u, selected);
  std::vector<Util::FilePath> paths;
  EXPECT_TRUE(FileDialog::ShowOpenDialog(Util::FolderPath("/tmp"), String(), checked_value<uint32>(), String(".wav"),
                                         String("Open"), &paths)
                .IsEmpty());
  EXPECT_TRUE(paths.empty());
  EXPECT_TRUE(FileDialog::ShowSelectFolderDialog(Util::FolderPath("/tmp")).IsEmpty());
}

} // namespace
