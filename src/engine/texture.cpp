/*
 * Destroying a texture drops its cache entry first, then frees its renderer image.
 */
#include "texture.hpp"

#include "director.hpp"

namespace eng {

Texture::~Texture() {
    Director& director = Director::get();
    director.textureCache().forget(this);
    if (id_ != 0 && director.renderer()) director.renderer()->releaseImage(id_);
}

}  // namespace eng
