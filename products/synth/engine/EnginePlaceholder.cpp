namespace synth_engine_placeholder {}
