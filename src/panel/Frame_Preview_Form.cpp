// The form file of the document preview frame.
#include "platform/vcl/FormReader.h"
#include "src/panel/Frame_Preview.h"

namespace velmora {

namespace {
// Object names here equal the component members of TPreviewFrame, and the two events name its
// paint and resize methods, so a rename must be made in both places. The three host pages have no
// children here because their frames are made in code. With the tabs hidden, the user cannot
// switch pages. ParentFont = False keeps the label's white Arial apart from the frame's Tahoma.
constexpr std::string_view FormText = R"(object PreviewFrame: TPreviewFrame
  Left = 0
  Top = 0
  Width = 320
  Height = 240
  Font.Height = -11
  Font.Name = 'Tahoma'
  object PageControl_Previews: TXPPageControl
    Align = alClient
    ActivePage = PreviewPage_Blank
    Color = clBtnFace
    TabsVisible = False
    object PreviewPage_Blank: TXPTabSheet
      Caption = 'Blank'
      Color = clBlack
      object Label_NoPreview: TXPLabel
        Align = alClient
        Alignment = taCenter
        Layout = tlCenter
        Caption = 'No Preview Available'
        Font.Color = clWhite
        Font.Height = -13
        Font.Name = 'Arial'
        ParentFont = False
      end
    end
    object PreviewPage_SchSheet: TXPTabSheet
      Color = clBlack
    end
    object PreviewPage_SymLib: TXPTabSheet
      Color = clBlack
    end
    object PreviewPage_FpLib: TXPTabSheet
      Color = clBlack
    end
    object PreviewPage_Image: TXPTabSheet
      Color = clBlack
      object Panel_Image: TXPExtPanel
        Align = alClient
        Color = clBtnFace
        UseDefaultColor = False
        Kind = epkSimple
        OnPaint = Panel_ImagePaint
        OnResize = Panel_ImageResize
      end
    end
    object PreviewPage_Browser: TXPTabSheet
      Color = clBlack
      object WebBrowser: TxpWebBrowser
        Align = alClient
      end
    end
  end
end
)";

// Registers the text during static initialisation. FormText is a compile-time constant, so it is
// ready whatever the order.
const TFormFileRegistrar FormFile("Frame_Preview.dfm", FormText);
}  // namespace

std::string_view PreviewFrameFormText() { return FormText; }

}  // namespace velmora
