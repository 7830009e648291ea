' A program indented with tabs, as many real ones are
	R = ""
	CALL FILE_OPENS
	If Not OOPEN ( "CUSTOMERS" , F_CUST ) Then SStop
	' read every customer
	FMT(SELECT, F_CUST)
	Do
		If Not RREADNEXT ( ID ) Then DONE = TTrue
	If DONE Then Exit Do
		If RREAD ( REC , F_CUST , ID ) Then
			FOR I = 1 TO 3
				IF Extract( REC , I ) = "" THEN R = R & "	-"
			NEXT I
		Else
			CRT "missing	" & ID
		END If
	Loop
100
COUNT = 0
	'	count down
	Do
		COUNT = COUNT + 1
	If COUNT > 9 Then Exit Do
	Loop
'---- was a databasic BEGIN CASE ---
		If R = "" Then
			GOSUB SHOW_IT
	End If
	SStop
SHOW_IT: '-- label, was * show what was found
	CRT R
	RETURN
Exit Sub  ' === END ===
End Sub
