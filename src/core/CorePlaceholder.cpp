// Temporary translation unit until the first core sources land.
