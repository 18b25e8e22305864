/*
 * Turns a frame's picture into a PNG file or clipboard content, and reads single pixels from the
 * screen. Both screenshot commands take the picture with CaptureFrame and the bounds with
 * GetScreenshotArea, and give up when either is unusable. Saving first goes through dialogs that
 * can outlive the frame, so it holds a life flag and checks it before touching the frame again;
 * copying opens no dialog and needs no such flag.
 */
#include "UI/Native/ScreenshotCommands.h"

#include "TestAutomation/Screenshot.h"
#include "UI/Designer/Design.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Native/FileDialog.h"
#include "UI/Native/MessageBox.h"
#include "Util/ConfigFile.h"
#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/Path.h"
#include "Util/ShownName.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <memory>

namespace UI {

namespace {

const unsigned int kInformational = 0;
const unsigned int kWarning = 2;

// Null when the frame has no host window; the dialogs are then given no parent.
void* ParentView(Frame* frame)
{
  return frame->GetHostWindow() ? frame->GetHostWindow()->GetNativeView() : nullptr;
}

// Whether anything is at the path as chosen: the file layer's canonical text would look at another
// file where the name holds a backslash.
bool ExistsAsChosen(const Util::FilePath& path)
{
  // lstat does not follow links, so a symbolic link whose target is missing still counts as
  // existing. A failed lookup, such as in a folder that cannot be searched, counts as nothing
  // there.
  struct stat info;
  return ::lstat(path.GetStoredString().c_str(), &info) == 0;
}

// gtk_clipboard_set_image would not say whether the selection was taken; this is the same offer with
// the answer kept. Takes the picture's reference.
bool OfferImage(GdkPixbuf* pixbuf)
{
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_image_targets(list, 0, TRUE);
  int count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  gtk_target_list_unref(list);
  // GTK calls the first callback whenever a program asks for the picture, and the second once the
  // content is replaced or cleared. The pixbuf must therefore stay alive after this function
  // returns.
  const bool taken = gtk_clipboard_set_with_data(
    clipboard, targets, static_cast<guint>(count),
    [](GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
      gtk_selection_data_set_pixbuf(selection, static_cast<GdkPixbuf*>(data));
    },
    [](GtkClipboard*, gpointer data) { g_object_unref(data); }, pixbuf);
  gtk_target_table_free(targets, count);
  if (!taken)
  {
    // After a refused offer GTK runs neither callback, so the reference has to be dropped here.
    g_object_unref(pixbuf);
    return false;
  }
  // No target list means all the formats may be stored, so a clipboard manager can keep the
  // picture after the program exits.
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  return true;
}

} // namespace

ScreenshotSaveResult SaveScreenshotToFile(Frame* frame)
{
  if (!frame)
    return ScreenshotSaveResult::kNotSaved;
  // The flag is shared, so it can still be read once the frame is gone.
  const std::shared_ptr<const bool> alive = frame->WatchLife();
  Util::ConfigFile preferences("com.halcyra");
  Native::FileDialog::SaveDialogParams params;
  params.m_folder = Util::FolderPath(preferences.GetString("LastScreenShotFolder", String("")));
  params.m_fileName = preferences.GetString("LastScreenShotFilename", String(""));
  params.m_filterDescription = "Screenshots (*.png)";
  params.m_filter = "*.png";
  params.m_title = "Save Screenshot";
  params.m_pParentView = ParentView(frame);
  // One question about replacing a file, below, about the name that is really written.
  params.m_bConfirmReplace = false;
  Util::FilePath path = Native::FileDialog::RunSavePanel(params);
  if (path.IsEmpty() || !*alive)
    return ScreenshotSaveResult::kNotSaved;
  // "shot.PNG" stays as it is, while "shot.jpg" becomes "shot.jpg.png".
  if (path.GetExtension().ToLower() != "png")
    path = Util::FilePath(String("%1.png").Arg(path.GetStoredString()));
  if (ExistsAsChosen(path))
  {
    const bool replace = Native::AskYesNo(
      ParentView(frame), "Confirm Overwrite",
      String("The file %1 already exists, are you sure you want to overwrite it?")
        .Arg(Util::ShownText(Util::Path::GetListedName(path.GetStoredString()))),
      true, 0, kInformational);
    if (!replace || !*alive)
      return ScreenshotSaveResult::kNotSaved;
  }
  // Remembered before the capture, so the next dialog proposes this folder and name even if the
  // writing fails.
  preferences.SetString("LastScreenShotFolder", Util::Path::GetListedFolder(path.GetStoredString()));
  preferences.SetString("LastScreenShotFilename", Util::Path::GetListedName(path.GetStoredString()));
  preferences.Synchronize();

  const boost::shared_ptr<DIBits> image = CaptureFrame(frame);
  const Rect area = GetScreenshotArea(frame);
  // Equal edges pass: an area with left 5 and right 5 is still written, one with right 4 is not.
  if (!image || area.right < area.left || area.bottom < area.top)
    return ScreenshotSaveResult::kFailed;
  if (!WriteScreenshotPNG(*image, area, path.GetStoredString()))
  {
    // The frame may go while this box is open; nothing after it uses the frame.
    Native::ShowMessage(ParentView(frame), "Screenshot Error",
                        String("Writing to PNG %1 failed.").Arg(Util::ShownText(path.GetStoredString())), 0,
                        kWarning);
    return ScreenshotSaveResult::kFailed;
  }
  return ScreenshotSaveResult::kSaved;
}

bool CopyScreenshotToClipboard(Frame* frame)
{
  if (!frame)
    return false;
  const boost::shared_ptr<DIBits> image = CaptureFrame(frame);
  const Rect area = GetScreenshotArea(frame);
  if (!image || image->IsEmpty() || area.right < area.left || area.bottom < area.top)
    return false;
  // The whole surface, opaque: the area only decides whether anything is copied.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, image->m_nWidth, image->m_nHeight);
  if (!pixbuf)
    return false;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < image->m_nHeight; ++y)
  {
    // The source stride counts 32-bit pixels, the pixbuf's counts bytes and may include padding
    // after the last pixel of a row.
    const uint32* row = image->GetPixels() + static_cast<size_t>(y) * image->m_nStride;
    guchar* target = pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < image->m_nWidth; ++x)
    {
      // The top byte is dropped: 0x80112233 is stored as 0x11, 0x22, 0x33.
      target[3 * x] = static_cast<guchar>(row[x] >> 16);
      target[3 * x + 1] = static_cast<guchar>(row[x] >> 8);
      target[3 * x + 2] = static_cast<guchar>(row[x]);
    }
  }
  // Hands over the only reference, so the pixbuf must not be released here.
  return OfferImage(pixbuf);
}

unsigned int GetScreenPixelColour(const Point& screenPoint)
{
  GdkWindow* root = gdk_get_default_root_window();
  // On a root window 1920 wide, x runs from 0 to 1919.
  if (!root || screenPoint.x < 0 || screenPoint.y < 0 || screenPoint.x >= gdk_window_get_width(root) ||
      screenPoint.y >= gdk_window_get_height(root))
    return 0xff000000u;
  GdkPixbuf* pixel = gdk_pixbuf_get_from_window(root, screenPoint.x, screenPoint.y, 1, 1);
  if (!pixel)
    return 0xff000000u;
  const guchar* bytes = gdk_pixbuf_get_pixels(pixel);
  // Bytes 0x12, 0x34, 0x56 give 0xff123456. They belong to the pixbuf, so the colour is put
  // together before it is released.
  const unsigned int colour = 0xff000000u | (static_cast<unsigned int>(bytes[0]) << 16) |
                              (static_cast<unsigned int>(bytes[1]) << 8) | bytes[2];
  g_object_unref(pixel);
  return colour;
}

} // namespace UI
