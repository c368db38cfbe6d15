/*
 * Passes the text's fields to a FieldVisitor under fixed names and does nothing else.
 */
#include "platform/render/TextMesh.h"

namespace platform {

void TextMesh::Reflect(FieldVisitor& v) {
    v("text", text);
    v("color", color);
    v("characterSize", characterSize);
    v("fontSize", fontSize);
    v("anchor", anchor);
    v("alignment", alignment);
}

}  // namespace platform
