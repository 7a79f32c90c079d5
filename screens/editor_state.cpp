#include "screens/editor_state.h"

namespace screens {

fontfile::FontImage FontImage{};
fontfile::CommentBlock CommentBlock{};
fontfile::FontFile FontFile{};

}  // namespace screens
