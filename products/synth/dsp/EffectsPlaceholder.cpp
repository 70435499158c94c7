namespace tinder_effects_placeholder {}
