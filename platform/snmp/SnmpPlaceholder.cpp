// Placeholder until the manager lands.
