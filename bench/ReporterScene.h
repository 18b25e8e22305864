/*
 * Builds a fixed window tree on a frame supplied by the caller, so that benchmarks using it paint
 * the same content. AddReporterWindows first puts the banner picture into the image cache, then
 * creates a root window and hangs the controls from it at the positions held in the constants. As
 * a last step it can switch the text windows to pre-rendering. Both pictures are computed from
 * formulas, so no image file is needed.
 */
#pragma once

// The reporter's main window contents of the paint benchmarks: the skinned banner with its 446 x 64
// picture, the alert bitmap, the explanation and the disclaimer, the two prompts, the skinned e-mail
// field and the "Send" and "Ignore" buttons, on a 446 x 535 frame.
#include "UI/Canvas.h"
#include "UI/Controls/Bitmap.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/SimpleBannerBG.h"
#include "UI/Controls/SimpleEdit.h"
#include "UI/Controls/SimplePushButton.h"
#include "UI/Controls/Text.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/EmbeddedPNG.h"
#include "UI/Frame.h"

namespace reporter_scene {

const int kWidth = 446;
const int kHeight = 535;
const uint32_t kBanner = 0xFFCDCDCDu;

const char* const kExplanation =
  "The plugin Halcyra Synth running in Studio Host has detected an error.  This could be caused by "
  "Halcyra Synth or other software currently in use.  Please submit this report to help Halcyra understand "
  "your environment and improve our products.  This is extremely important to us.";
const char* const kDisclaimer =
  "If you provide an email address, Halcyra support may contact you for more information.";
const char* const kDescribe = "Please describe what happened:";
const char* const kEmailLabel = "Email Address (optional):";

// The members are in the order in which they are passed to SetRect: position first, then size, in
// pixels of the frame.
struct Placement
{
  int x, y, width, height;
};
const Placement kBitmap{ 20, 20, 48, 48 };
const Placement kBannerPicture{ 0, 0, 446, 64 };
const char* const kBannerPictureName = "UI/png/crashreporter.png";
// Ends at x = 90 + 336 = 426, which leaves the same 20 pixel margin on the right as the alert
// bitmap has on the left.
const Placement kExplanationRect{ 90, 20, 336, 100 };
// The zero size is a filler here and in kEmailLabelAt: only x and y are used, and the text window
// supplies its own width and height.
const Placement kDescribeAt{ 20, 140, 0, 0 };
const Placement kEmailLabelAt{ 20, 380, 0, 0 };
const Placement kEditRect{ 20, 400, 406, 22 };
const Placement kDisclaimerRect{ 20, 430, 406, 40 };
// Ends at x = 336, 10 pixels before the Send button, which in turn ends at 426.
const Placement kIgnoreRect{ 256, 490, 80, 24 };
const Placement kSendRect{ 346, 490, 80, 24 };

// Alpha rises from 128 on the left to 128 + 47 * 2 = 222 on the right, so each pixel needs
// blending. Blue rises down the rows to 47 * 4 = 188, filling the byte that the colour constant
// leaves at zero. The last pixel is 0xDEE0A0BC.
inline boost::shared_ptr<UI::DIBits> AlertImage()
{
  // m_nStride counts pixels, not bytes, since it indexes 32-bit entries directly. Rows must be
  // addressed through it and not through the width.
  boost::shared_ptr<UI::DIBits> image = UI::DIBits::Create(UI::Size(kBitmap.width, kBitmap.height));
  for (int y = 0; y < kBitmap.height; ++y)
    for (int x = 0; x < kBitmap.width; ++x)
      image->GetPixels()[y * image->m_nStride + x] =
        (static_cast<uint32_t>(128 + x * 2) << 24) | 0x00E0A000u | static_cast<uint32_t>(y * 4);
  // Matches the alpha values written above; BannerImage, whose pixels are opaque, leaves the flag
  // alone.
  image->m_bHasTransparency = true;
  return image;
}

// An opaque stand-in for the reporter's banner picture, of its size.
inline boost::shared_ptr<UI::DIBits> BannerImage()
{
  // Red runs from 60 to 60 + 63 * 2 = 186 down the rows and green from 0 to 255 across, as 445 is
  // the last column. The last pixel is 0xFFBAFF80.
  boost::shared_ptr<UI::DIBits> image = UI::DIBits::Create(UI::Size(kBannerPicture.width, kBannerPicture.height));
  for (int y = 0; y < kBannerPicture.height; ++y)
    for (int x = 0; x < kBannerPicture.width; ++x)
      image->GetPixels()[y * image->m_nStride + x] =
        0xFF000000u | static_cast<uint32_t>(60 + y * 2) << 16 | static_cast<uint32_t>(x * 255 / 445) << 8 | 0x80u;
  return image;
}

// Builds the windows on the frame; the banner picture is served from the image cache while the caller
// holds the returned image.
inline boost::shared_ptr<UI::DIBits> AddReporterWindows(UI::Frame* frame, bool preRendered)
{
    // One picture for the process: the cache keeps only a weak entry and takes no second picture under
    // the name, so a scene built after an earlier one was torn down would lose its banner.
    static const boost::shared_ptr<UI::DIBits> bannerPicture = BannerImage();
    // The banner control below is given only the picture's name, so the picture must be in the
    // cache before that control is built.
    UI::CacheEmbeddedPNG(String(kBannerPictureName), bannerPicture, 0.0f);
    UI::Window* root = new UI::Window(frame, nullptr, String("CrashReporter Main Window"));
    root->SetRect(0, 0, kWidth, kHeight);
    UI::SimpleBannerBG* banner = new UI::SimpleBannerBG(frame, root, String("background"),
                                                        checked_value<unsigned int>(kBanner),
                                                        checked_value<String>(String(kBannerPictureName)));
    banner->SetRect(0, 0, kWidth, kHeight);
    new UI::Bitmap(frame, root, String("Alert bitmap"), AlertImage(), UI::Point(kBitmap.x, kBitmap.y), 1);

    const checked_value<unsigned int> black(0xFF000000u);
    UI::MultiText* explanation =
      new UI::MultiText(frame, root, String("Program Crashed Explanation"), String(kExplanation),
                        checked_value<unsigned int>(0), false, 0, 1, black, true);
    explanation->SetRect(kExplanationRect.x, kExplanationRect.y, kExplanationRect.width, kExplanationRect.height);
    UI::MultiText* disclaimer = new UI::MultiText(frame, root, String("Email Address Disclaimer"),
                                                  String(kDisclaimer), checked_value<unsigned int>(0), false, 0, 1,
                                                  black, true);
    disclaimer->SetRect(kDisclaimerRect.x, kDisclaimerRect.y, kDisclaimerRect.width, kDisclaimerRect.height);
    UI::Text* describe = new UI::Text(frame, root, String("Describe prompt text"), String(kDescribe),
                                      checked_value<unsigned int>(0), 1, checked_value<UI::Point>(), black,
                                      checked_value<String>(), true);
    // The size passed is the one the text already has, so this call moves the window without
    // resizing it.
    describe->SetRect(kDescribeAt.x, kDescribeAt.y, describe->GetWidth(), describe->GetHeight());
    UI::Text* emailLabel = new UI::Text(frame, root, String("Email field label"), String(kEmailLabel),
                                        checked_value<unsigned int>(0), 1, checked_value<UI::Point>(), black,
                                        checked_value<String>(), true);
    emailLabel->SetRect(kEmailLabelAt.x, kEmailLabelAt.y, emailLabel->GetWidth(), emailLabel->GetHeight());

    UI::SimpleEdit* edit = new UI::SimpleEdit(frame, root, String("Email Edit"), String("(optional)"));
    edit->SetBorderType(3);
    edit->SetBorderColor(checked_value<uint32_t>(0xFF000000u));
    edit->SetBackgroundColor(0xFFE6E6E6u);
    edit->SetTextColor(0xFF000000u);
    edit->SetRect(kEditRect.x, kEditRect.y, kEditRect.width, kEditRect.height);

    for (const auto& button : { std::make_pair("Ignore Button", kIgnoreRect), std::make_pair("Submit Button", kSendRect) }) {
      // The caption is chosen by comparing x with kSendRect.x: 346 gives "Send" and 256 gives
      // "Ignore". The two buttons must therefore keep different x positions.
      UI::SimplePushButton* push = new UI::SimplePushButton(
        frame, root, String(button.first), String(button.second.x == kSendRect.x ? "Send" : "Ignore"), String(""));
      push->SetOnFillColor(0xFFE6E6E6u);
      push->SetOffFillColor(0xFFB3B3B3u);
      push->SetOutlineColor(0xFF999999u);
      push->SetTextColor(0xFF000000u);
      push->SetRect(button.second.x, button.second.y, button.second.width, button.second.height);
    }
    // Covers the four text windows and the text inside the edit field; the button captions are
    // left as they are.
    if (preRendered) {
      explanation->SetPreRendered(true);
      disclaimer->SetPreRendered(true);
      describe->SetPreRendered(true);
      emailLabel->SetPreRendered(true);
      // The edit field's text is a child window found by name. The cast is unchecked, so a child
      // of that name must exist and be a UI::Text.
      static_cast<UI::Text*>(edit->FindChild(String("Edit Text")))->SetPreRendered(true);
    }
    // Each call returns the same picture, since the static above is built once.
    return bannerPicture;
}

} // namespace reporter_scene
