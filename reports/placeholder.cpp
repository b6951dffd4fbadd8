// Placeholder until the reports land.
