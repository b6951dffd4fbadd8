-- The report catalogue: the three reports of the report library.

INSERT INTO tblReports (ReportID, ReportName, HelpContext, ReportNotes, StdReport) VALUES (1, 'Basic Printer List', 0, 'Every printer of the inventory with its address, type and firmware, grouped by location.', 1);
INSERT INTO tblReports (ReportID, ReportName, HelpContext, ReportNotes, StdReport) VALUES (2, 'Detailed Profile List', 0, 'The settings stored in each profile. Give the first letters of a profile name to list only the profiles whose names begin with them.', 1);
INSERT INTO tblReports (ReportID, ReportName, HelpContext, ReportNotes, StdReport) VALUES (3, 'Upload Errors', 0, 'The printers that failed in the last firmware upload, with the error of each.', 1);

INSERT INTO tblParams (ParamID, ReportID, ParamSeq, ParamName, ParamNameUsr, ParamValue, ParamMask, ParamRequired, ParamHint) VALUES (1, 2, 1, 'ProfileName', 'Profile Name Starts With', '', '', 0, 'Leave empty to list every profile');
