// The "Link another device" panel over the options screen: this account's code on top, a field
// for another install's code below, and what the last step came to.
#include "engine/ui/TextField.h"
#include "ui/LinkDeviceUI.h"
#include "ui/layout/ScreenBuilders.h"

namespace jamgrid::ui::layout {
namespace {

const struct {
  float columnWidth = 1000;
  Place panel = Span({0, 0.5f}, {1, 0.5f}, {0, -20}, {-60, 1240});
  Place title = Pin({0.5f, 1}, {0, -80}, {760, 90});
  Place close = Pin({1, 1}, {-90, -80}, {110, 110});
  Place codeDesc = Span({0, 1}, {1, 1}, {0, -220}, {-120, 130});
  Place code = Span({0, 1}, {1, 1}, {0, -350}, {-200, 110});
  Place newCode = Pin({0.5f, 1}, {0, -480}, {440, 110});
  Place divider = Span({0, 1}, {1, 1}, {0, -580}, {-160, 4});
  Place enterDesc = Span({0, 1}, {1, 1}, {0, -660}, {-120, 100});
  Place field = Pin({0.5f, 1}, {0, -790}, {780, 120});
  Place fieldText = Span({0, 0}, {1, 1}, {0, 0}, {-60, -20});
  Place join = Pin({0.5f, 1}, {0, -930}, {440, 110});
  Place status = Span({0, 0}, {1, 0}, {0, 120}, {-120, 170});
} kLink{};

}  // namespace

LinkDeviceUI* BuildLinkDevice(Builder& b, SceneObject* fullscreen) {
  const auto& k = kLink;
  SceneObject* root = b.Fill(fullscreen, "LinkDeviceUI");
  // The dimmed screen behind the panel takes the presses meant for the options below.
  auto* dim = root->AddComponent<engine::Image>();
  dim->Color = DIM;
  auto* l = root->AddComponent<LinkDeviceUI>();
  b.Clips(root, {"Option_Show", "Option_Hide"});
  SceneObject* col = SafeColumn(b, root, k.columnWidth);
  SceneObject* panel = b.Node(col, "Panel", k.panel);
  b.Rounded(panel, PANEL_SOLID, PANEL_SOLID, 70, true);
  b.TextNode(panel, "Title", k.title, "LINK_TITLE", 56, WHITE, true);
  l->CloseButton = b.Button(panel, "Close", k.close, b.Round("icon_close"), ButtonSound::Cancel);
  b.Text(b.Node(panel, "CodeDesc", k.codeDesc), "LINK_CODE_DESC", 36, vec4(1, 1, 1, 0.85f), true,
         engine::TextAlignH::Center, engine::TextAlignV::Middle, true);
  // The code is a name, not a text of the table: drawn as it is.
  l->Code = b.Text(b.Node(panel, "Code", k.code), "", 64, GOLD, true);
  l->NewCodeButton = b.Button(panel, "NewCode", k.newCode, b.Pill("LINK_NEW_CODE", true));
  b.Rounded(b.Node(panel, "Divider", k.divider), vec4(1, 1, 1, 0.2f), vec4(1, 1, 1, 0.2f), 2);
  b.Text(b.Node(panel, "EnterDesc", k.enterDesc), "LINK_ENTER_DESC", 36, vec4(1, 1, 1, 0.85f), true,
         engine::TextAlignH::Center, engine::TextAlignV::Middle, true);
  SceneObject* field = b.Node(panel, "CodeField", k.field);
  b.Rounded(field, vec4(1, 1, 1, 0.16f), vec4(1, 1, 1, 0.12f), 40, true);
  SceneObject* fieldText = b.Node(field, "Text", k.fieldText);
  auto* label = fieldText->AddComponent<engine::Label>();
  label->FontSize = 56;
  label->Bold = true;
  label->Wrap = false;
  label->AlignH = engine::TextAlignH::Center;
  label->AlignV = engine::TextAlignV::Middle;
  l->CodeField = field->AddComponent<engine::TextField>();
  l->CodeField->TextLabel = label;
  l->JoinButton = b.Button(panel, "Join", k.join, b.Pill("LINK_JOIN", false));
  l->Status = b.Text(b.Node(panel, "Status", k.status), "", 36, WHITE, true, engine::TextAlignH::Center,
                     engine::TextAlignV::Middle, true);
  root->SetActive(false);
  return l;
}

}  // namespace jamgrid::ui::layout
