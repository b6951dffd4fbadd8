// Placeholder until the communication subsystem lands.
