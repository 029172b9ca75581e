target_sources(zarvik_test_fakes PRIVATE
  fakes/fake_clocks.h fakes/fake_clocks.cpp
)
