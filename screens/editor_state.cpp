#include "screens/editor_state.h"

namespace screens {

fontfile::BitmapFont FontImage = fontfile::BlankFont(8, 16, 256);
fontfile::CommentBlock CommentBlock{};
fontfile::FontFile FontFile{};

}  // namespace screens
