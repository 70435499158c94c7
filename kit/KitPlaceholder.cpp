// Replaced by the kit sources.
namespace tinderui {}
